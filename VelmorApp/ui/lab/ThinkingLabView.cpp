#include "ThinkingLabView.h"

#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "store/Database.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/lab/LabBar.h"
#include "ui/lab/LabButton.h"
#include "ui/lab/LabCard.h"
#include "ui/lab/LabProgressView.h"
#include "ui/lab/LabText.h"
#include "ui/lab/ThinkingLabMixControl.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace ThinkingLabComputer;

namespace {

BrandLabel* headerLabel(double size, int weight, const BrandColor& color, bool wraps) {
    BrandLabel* label = LabText::label(QString(), size, weight, color, wraps);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

void setLabelText(BrandLabel* label, const QString& text) {
    const BrandLabel::Run& style = label->runs().front();
    label->setText(text, style.font, style.color);
}

} // namespace

ThinkingLabView::ThinkingLabView(QWidget* parent)
    : ThinkingLabView(
          UserDefaults::standard(), [] { return QDateTime::currentDateTimeUtc(); },
          QTimeZone::systemTimeZone(), Database::shared(), Analytics::shared(), parent) {}

ThinkingLabView::ThinkingLabView(UserDefaults& defaults, Clock clock, QTimeZone zone, Database& database,
                                 Analytics& analytics, QWidget* parent)
    : QWidget(parent), state_(defaults, std::move(clock), zone), database_(database), analytics_(analytics),
      zone_(std::move(zone)) {
    build();
}

ThinkingLabView::~ThinkingLabView() = default;

void ThinkingLabView::build() {
    using namespace QuorrinBrand;
    setAdaptiveColors(this, gray50(), std::nullopt);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scroll_);

    // The column is as wide as the visible area and grows downwards.
    doc_ = new QWidget;
    doc_->setAutoFillBackground(false);
    stack_ = new QVBoxLayout(doc_);
    stack_->setContentsMargins(32, 22, 32, 28);
    stack_->setSpacing(10);

    eyebrow_ = headerLabel(10.5, 500, gray500(), false);
    setLabelText(eyebrow_, QStringLiteral("THINKING LAB"));
    title_ = headerLabel(22, 600, textOnLight(), false);
    subtitle_ = headerLabel(13, 400, textMuted(), true);
    meta_ = headerLabel(12, 400, gray500(), false);

    back_ = new LabButton(QStringLiteral("← Back"));
    forward_ = new LabButton(QStringLiteral("Next →"));
    styleGhostButton(back_, primary());
    styleGhostButton(forward_, primary());
    const QPointer<ThinkingLabView> self(this);
    back_->onClick = [self] {
        if (self)
            self->showPage(self->state_.viewIndex() - 1);
    };
    forward_->onClick = [self] {
        if (self)
            self->showPage(self->state_.viewIndex() + 1);
    };

    navRow_ = new QWidget;
    auto* row = new QHBoxLayout(navRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(meta_, 1, Qt::AlignVCenter);
    row->addWidget(back_, 0, Qt::AlignVCenter);
    row->addWidget(forward_, 0, Qt::AlignVCenter);
    navRow_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    progress_ = new LabProgressView;
    progress_->setFixedHeight(14);
    progress_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    progress_->onSelect = [self](int index) {
        if (self)
            self->showPage(index);
    };
    progress_->canSelect = [self](int index) { return self && self->canShow(index); };

    for (QWidget* w : {static_cast<QWidget*>(eyebrow_), static_cast<QWidget*>(title_),
                       static_cast<QWidget*>(subtitle_), navRow_, static_cast<QWidget*>(progress_)}) {
        w->setParent(doc_);
        w->hide();
    }
    stack_->addStretch(1);
    scroll_->setWidget(doc_);
}

void ThinkingLabView::reload() {
    draw(state_.reload(database_, analytics_));
}

void ThinkingLabView::reload(const QList<Prompt>& prompts) {
    draw(state_.reload(prompts));
}

void ThinkingLabView::showPage(std::int64_t index) {
    if (auto page = state_.show(index))
        draw(*page);
}

void ThinkingLabView::draw(const Page& page) {
    page_ = page;
    mixControl_ = nullptr; // the mix page sets it again
    switch (page.kind) {
    case Page::Kind::gate:
        renderEntryGate(page);
        break;
    case Page::Kind::question:
    case Page::Kind::answered:
        renderStep(page);
        break;
    case Page::Kind::locked:
        renderLocked(page);
        break;
    case Page::Kind::finish:
        renderFinish(page);
        break;
    }
}

void ThinkingLabView::setHeader(const QString& title, const QString& subtitle, const QString& meta) {
    setLabelText(title_, title);
    setLabelText(subtitle_, subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
    setLabelText(meta_, meta);
}

void ThinkingLabView::reset(QWidget* content, bool showNav) {
    while (QLayoutItem* item = stack_->takeAt(0))
        delete item;
    if (content_ && content_ != content) {
        // Later: a click inside the old page may be what asked for the new one.
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;

    const bool hasSubtitle = !subtitle_->text().isEmpty();
    stack_->addWidget(eyebrow_);
    stack_->addWidget(title_);
    if (hasSubtitle)
        stack_->addWidget(subtitle_);
    subtitle_->setVisible(hasSubtitle);
    stack_->addWidget(navRow_);
    back_->setVisible(showNav);
    forward_->setVisible(showNav);
    if (showNav) {
        back_->setEnabled(canShow(state_.viewIndex() - 1));
        forward_->setEnabled(canShow(state_.viewIndex() + 1));
        updateStrip();
        stack_->addWidget(progress_);
    }
    progress_->setVisible(showNav);
    for (QWidget* w : {static_cast<QWidget*>(eyebrow_), static_cast<QWidget*>(title_), navRow_})
        w->show();
    if (content) {
        content->setSizePolicy(QSizePolicy::Ignored, content->sizePolicy().verticalPolicy());
        stack_->addWidget(content);
        content->show();
    }
    stack_->addStretch(1);
    layOutNow();
    scroll_->verticalScrollBar()->setValue(0);
}

void ThinkingLabView::updateStrip() {
    progress_->total = 8;
    progress_->stepCursor = int(state_.stripCursor());
    progress_->viewIndex = int(state_.viewIndex());
    progress_->labels = LabStepText::stripLabels();
    progress_->update();
    progress_->installToolTips();
}

void ThinkingLabView::layOutNow() {
    // Inner layouts first: each one's new size is what the one around it lays out.
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    stack_->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scroll_, &request);
}

void ThinkingLabView::renderEntryGate(const Page& page) {
    setHeader(QStringLiteral("Thinking Lab opens at 10 prompts"), QString(), page.meta);
    auto* card = new LabCard(false);
    card->add(LabText::question(page.gateQuestion));
    card->add(
        LabText::body(QStringLiteral("Keep using AI the way you already do. Pondrel scores as you go.")));
    card->add(new LabBar(page.have, ThinkingLabState::minimumPrompts));
    card->add(LabText::caption(page.gateProgress));
    reset(card, false);
}
