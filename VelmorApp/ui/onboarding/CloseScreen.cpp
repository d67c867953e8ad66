#include "ui/onboarding/CloseScreen.h"

#include "core/AnalyticsConsent.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/onboarding/OnboardingContent.h"
#include "ui/onboarding/OnboardingStyle.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using namespace OnboardingStyle;

QWidget* makeWall(OnboardingLens lens, std::vector<QWidget*>& tiles) {
    auto* wall = new QWidget;
    auto* rows = new QVBoxLayout(wall);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(5);
    for (const auto& tilesOfRow : OnboardingContent::closeWall(lens)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(5);
        for (const auto& t : tilesOfRow) {
            auto* tile = new QWidget;
            tile->setFixedSize(22, 22);
            Layer* layer = Layer::ensure(tile);
            layer->setCornerRadius(3);
            // Set once: the example does not follow later appearance changes.
            QColor color = QuorrinBrand::measureColor(OnboardingLenses::rawValue(t.lens))
                               .resolve(AppAppearance::applicationAppearance());
            color.setAlphaF(t.alpha);
            layer->setBackgroundColor(color);
            row->addWidget(tile);
            tiles.push_back(tile);
        }
        row->addStretch(1);
        rows->addLayout(row);
    }
    return wall;
}

QWidget* makePreview(OnboardingLens lens, std::vector<QWidget*>& tiles) {
    const auto copy = OnboardingContent::closeCopy(lens);
    auto* card = new QWidget;
    panel(card, QuorrinBrand::surface(), &QuorrinBrand::gray200(), 8);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(20, 18, 20, 18);
    stack->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->addWidget(
        label(QStringLiteral("WHAT A DAILY READ LOOKS LIKE"), brandFont(11, 500), QuorrinBrand::gray500()));
    head->addStretch(1);
    head->addWidget(label(QStringLiteral("EXAMPLE"), brandFont(11, 500), QuorrinBrand::gray500()));
    stack->addLayout(head);
    stack->addSpacing(12);
    stack->addWidget(makeWall(lens, tiles));
    stack->addSpacing(14);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    auto* pill = new QWidget;
    panel(pill, QuorrinBrand::darkAccent(), nullptr, 8);
    auto* pillStack = new QVBoxLayout(pill);
    pillStack->setContentsMargins(13, 7, 13, 7);
    pillStack->setSpacing(2);
    pillStack->addWidget(label(QStringLiteral("TODAY'S THINKING"), brandFont(11, 500),
                               QuorrinBrand::measureColor(OnboardingLenses::rawValue(lens))));
    pillStack->addWidget(label(copy.patternLabel, brandFont(13, 600), BrandColor::fixed(Qt::white)));
    bottom->addWidget(pill);
    bottom->addWidget(label(QStringLiteral("e.g. ") + copy.exampleCaption, brandFont(13, 400, true),
                            QuorrinBrand::gray500()),
                      0, Qt::AlignVCenter);
    bottom->addStretch(1);
    stack->addLayout(bottom);
    return card;
}

} // namespace

QString CloseScreen::handoffText(const Handoff& handoff) {
    if (handoff.trayHostPresent)
        return QString::fromUtf8(
            "Pondrel lives in your system tray — click its icon anytime to glance at your wall.");
    // A second start shows the main window, the one way back where no hot key registers.
    const QString howBack = handoff.wayland ? QStringLiteral("open Pondrel again from your applications")
                                            : QStringLiteral("press ") + handoff.popoverChord +
                                                  QStringLiteral(" anytime to glance at your wall");
    return QString::fromUtf8("Pondrel runs in the background — ") + howBack +
           QStringLiteral(". Its icon shows once your desktop has a system tray (on GNOME, the AppIndicator "
                          "extension).");
}

CloseScreen::CloseScreen(OnboardingLens lens, const Handoff& handoff, QWidget* parent) : QWidget(parent) {
    const auto copy = OnboardingContent::closeCopy(lens);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(label(QStringLiteral("Let's go."), brandFont(22, 600), QuorrinBrand::textOnLight()));
    stack->addSpacing(10);

    auto* text = label({}, brandFont(13), QuorrinBrand::textMuted(), 480);
    text->setRuns(
        {{QStringLiteral("You came in wanting to "), brandFont(13), QuorrinBrand::textMuted()},
         {copy.aspirationPhrase, brandFont(13, 600), QuorrinBrand::textOnLight()},
         {QString::fromUtf8(". Now Pondrel can track it in your real prompts — and your first read, "
                            "later today, shows where ") +
              copy.measureWord + QStringLiteral(" already turns up, and where it can grow."),
          brandFont(13), QuorrinBrand::textMuted()}});
    stack->addWidget(text);
    stack->addSpacing(18);
    stack->addWidget(makePreview(lens, tiles_));
    stack->addSpacing(14);

    auto* hint = new QWidget;
    panel(hint, withAlpha(QuorrinBrand::primary(), 0.10), nullptr, 8);
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(14, 12, 14, 12);
    hintRow->setSpacing(12);
    if (handoff.trayHostPresent) {
        // The arrow points at the tray; without one there is nothing to point at.
        arrow_ = label(QString::fromUtf8("↑"), QuorrinBrand::systemFont(18, 700), QuorrinBrand::primary());
        hintRow->addWidget(arrow_, 0, Qt::AlignVCenter);
    }
    handoff_ = label(handoffText(handoff), brandFont(13), QuorrinBrand::textOnLight(), 420);
    hintRow->addWidget(handoff_, 1);
    stack->addWidget(hint);
    stack->addSpacing(16);

    auto* consentRow = new QHBoxLayout;
    consentRow->setSpacing(8);
    consentRow->addWidget(
        label(QStringLiteral("Share anonymous usage analytics"), brandFont(13), QuorrinBrand::textOnLight()),
        0, Qt::AlignVCenter);
    consentRow->addStretch(1);
    consent_ = new BrandSwitch;
    consent_->setAccessibleName(QStringLiteral("Share anonymous usage analytics"));
    consent_->setOn(AnalyticsConsent::snapshot().granted);
    consentRow->addWidget(consent_, 0, Qt::AlignVCenter);
    stack->addLayout(consentRow);
    stack->addSpacing(4);
    stack->addWidget(
        label(QStringLiteral("On by default so we can see which features actually help and build on "
                             "them. We collect anonymous app usage only, never your prompts or "
                             "anything that identifies you. Turn it off here or anytime in Settings."),
              brandFont(13), QuorrinBrand::gray500(), 480));
    stack->addStretch(1);
}
