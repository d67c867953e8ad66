#include "LabCard.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/lab/LabBar.h"
#include "ui/lab/LabDivider.h"
#include "ui/lab/ThinkingLabChartView.h"
#include "ui/lab/ThinkingLabMixControl.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

LabCard::LabCard(bool tinted, QWidget* parent) : QWidget(parent) {
    QuorrinBrand::styleCard(this, 14);
    if (tinted)
        setAdaptiveColors(this, QuorrinBrand::gray100(), std::nullopt);
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(22, 20, 22, 20);
    stack_->setSpacing(12);
}

LabCard::Width LabCard::widthRule(const QWidget* view) {
    const auto fullWidth = [](const QWidget* w) {
        return qobject_cast<const BrandLabel*>(w) || qobject_cast<const QLabel*>(w) ||
               qobject_cast<const ThinkingLabChartView*>(w) ||
               qobject_cast<const ThinkingLabMixControl*>(w) || qobject_cast<const LabBar*>(w) ||
               qobject_cast<const LabDivider*>(w);
    };
    if (fullWidth(view))
        return Width::equal;
    const QObjectList& children = view->children();
    for (const QObject* child : children) {
        // Layers' border overlays take no part.
        if (!child->isWidgetType() ||
            static_cast<const QWidget*>(child)->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        // The first child view decides; a chart's frame is as wide as a chart.
        if (qobject_cast<const ThinkingLabChartView*>(child))
            return Width::equal;
        break;
    }
    if (qobject_cast<const QAbstractButton*>(view))
        return Width::natural;
    return Width::atMost;
}

void LabCard::add(QWidget* view) {
    add(view, widthRule(view));
}

void LabCard::add(QWidget* view, Width width) {
    if (!view)
        return;
    if (width == Width::equal) {
        // Never wider than the card: a long one-line text is cut rather than widening the column.
        view->setSizePolicy(QSizePolicy::Ignored, view->sizePolicy().verticalPolicy());
        stack_->addWidget(view);
    } else {
        stack_->addWidget(view, 0, Qt::AlignLeft);
    }
    // Shown now, not at the next pass of the event loop, so a layout right after takes it in.
    if (!(view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide)))
        view->show();
}

void LabCard::removeButton(const QString& title) {
    for (int i = stack_->count() - 1; i >= 0; --i) {
        auto* button = qobject_cast<QAbstractButton*>(stack_->itemAt(i)->widget());
        if (!button || button->text() != title)
            continue;
        delete stack_->takeAt(i);
        button->hide();
        // Later: the button may be the one whose click is being handled.
        button->deleteLater();
    }
}
