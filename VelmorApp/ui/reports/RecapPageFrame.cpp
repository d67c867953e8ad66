#include "ui/reports/RecapPageFrame.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

RecapPageFrame RecapPageFrame::build(QWidget* page, const QString& buttonTitle) {
    RecapPageFrame frame;
    setAdaptiveColors(page, QuorrinBrand::gray50(), std::nullopt);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);

    frame.scrollArea = new QScrollArea(page);
    frame.scrollArea->setFrameShape(QFrame::NoFrame);
    frame.scrollArea->setWidgetResizable(true);
    frame.scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame.scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    frame.scrollArea->setAutoFillBackground(false);
    frame.scrollArea->viewport()->setAutoFillBackground(false);
    frame.scrollArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    frame.content = new QWidget;
    frame.content->setAutoFillBackground(false);
    frame.column = new QVBoxLayout(frame.content);
    frame.column->setContentsMargins(insetSide, insetTop, insetSide, insetBottom);
    frame.column->setSpacing(spacing);
    frame.scrollArea->setWidget(frame.content);
    pageLayout->addWidget(frame.scrollArea, 1);

    frame.actionBar = new QWidget(page);
    frame.actionBar->setFixedHeight(barHeight);
    setAdaptiveColors(frame.actionBar, QuorrinBrand::surface(), std::nullopt);
    auto* barLayout = new QVBoxLayout(frame.actionBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    auto* hairline = new QWidget(frame.actionBar);
    hairline->setFixedHeight(1);
    setAdaptiveColors(hairline, QuorrinBrand::gray200(), std::nullopt);
    barLayout->addWidget(hairline);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(insetSide, 0, 28, 0);
    auto* privacy = new BrandLabel(QStringLiteral("Your prompts stay on this device."),
                                   QuorrinBrand::systemFont(QuorrinBrand::scaled(11)),
                                   QuorrinBrand::textMuted(), frame.actionBar);
    row->addWidget(privacy, 0, Qt::AlignVCenter);
    row->addStretch(1);
    frame.actionButton = new BrandButton(buttonTitle, frame.actionBar);
    QuorrinBrand::stylePrimaryButton(frame.actionButton, 32);
    row->addWidget(frame.actionButton, 0, Qt::AlignVCenter);
    barLayout->addLayout(row, 1);
    pageLayout->addWidget(frame.actionBar);
    return frame;
}
