#include "ui/onboarding/CaptureScreen.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/workspace/Workspace.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Legal.h"
#include "core/Logger.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/BrandSymbols.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/onboarding/LauncherRows.h"
#include "ui/onboarding/OnboardingStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using namespace OnboardingStyle;

const QString enableText = QStringLiteral("Turn on accessibility");
const QString openSettingsText = QStringLiteral("Open accessibility settings");
const QString whyText = QStringLiteral(
    "Pondrel reads the prompts you send in AI apps through your desktop's accessibility service.");
const QString waitingText = QStringLiteral("Almost there. Turn on accessibility in your desktop's settings; "
                                           "this screen updates the moment it's on.");
const QString restartText = QStringLiteral(
    "Accessibility is on. Apps already open may need a restart before Pondrel sees their prompts.");

} // namespace

CaptureScreen::CaptureScreen(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), d_(std::move(dependencies)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(label(QStringLiteral("Pondrel is ready to help you with your next prompt."),
                           brandFont(22, 600), QuorrinBrand::textOnLight(), 480, 2));
    stack->addSpacing(10);
    stack->addWidget(
        label(QStringLiteral("Turn this on to use Pondrel across all your AI tools. You'll see instant "
                             "feedback on the prompts you send, and can rewrite prompts anytime."),
              brandFont(13), QuorrinBrand::textMuted(), 480));
    stack->addSpacing(14);

    auto* card = new QWidget;
    panel(card, QuorrinBrand::surface(), &QuorrinBrand::gray200(), 8);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(22, 20, 22, 20);
    row->setSpacing(14);
    auto* tile = new QLabel;
    tile->setFixedSize(42, 42);
    tile->setAlignment(Qt::AlignCenter);
    panel(tile, withAlpha(QuorrinBrand::primary(), 0.12), nullptr, 8);
    const QColor tint = QuorrinBrand::primary().resolve(AppAppearance::effectiveAppearance(this));
    if (const auto symbol =
            BrandSymbols::image(QStringLiteral("magnifyingglass"), tint, 22, devicePixelRatioF())) {
        QPixmap pixmap = QPixmap::fromImage(*symbol);
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        tile->setPixmap(pixmap);
    }
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(
        label(QStringLiteral("Prompt capture"), brandFont(15, 600), QuorrinBrand::textOnLight()));
    column->addWidget(
        label(QStringLiteral("Only prompts you send · history stays on this computer · pause anytime"),
              brandFont(11), QuorrinBrand::gray500(), 300));
    row->addLayout(column, 1);
    enable_ = new BrandButton(enableText);
    QuorrinBrand::stylePrimaryButton(enable_, 34);
    connect(enable_, &QAbstractButton::clicked, this, [this] { enableTapped(); });
    row->addWidget(enable_, 0, Qt::AlignVCenter);
    // Success green itself is too light to read on white; its text shade.
    badge_ = label(QString::fromUtf8("✓ Enabled"), brandFont(13, 600),
                   QuorrinBrand::textShade(QuorrinBrand::success()));
    badge_->setVisible(false);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    stack->addWidget(card);
    stack->addSpacing(12);

    auto* privacyRow = new QHBoxLayout;
    privacyRow->setSpacing(4);
    privacy_ = label(QStringLiteral("It never reads answers, files, or anything else on your screen."),
                     brandFont(11), QuorrinBrand::gray500(), 360, 2);
    privacyRow->addWidget(privacy_);
    auto* policy = new BrandButton(QStringLiteral("Privacy Policy →"));
    QuorrinBrand::styleGhostButton(policy, QuorrinBrand::primary());
    connect(policy, &QAbstractButton::clicked, this, [this] {
        if (d_.workspace)
            d_.workspace->open(LegalVersions::privacyURL());
    });
    privacyRow->addWidget(policy, 0, Qt::AlignTop);
    privacyRow->addStretch(1);
    stack->addLayout(privacyRow);
    stack->addSpacing(10);

    status_ = label({}, brandFont(13), QuorrinBrand::gray500(), 480);
    stack->addWidget(status_);
    stack->addSpacing(10);
    if (d_.launchers) {
        launcherRows_ = new LauncherRows(d_.launchers);
        launcherRows_->setVisible(false);
        stack->addWidget(launcherRows_);
        stack->addSpacing(10);
    }

    defer_ = new BrandButton(QStringLiteral("Set up later in Settings →"));
    QuorrinBrand::styleGhostButton(defer_, QuorrinBrand::primary());
    connect(defer_, &QAbstractButton::clicked, this, [this] { deferTapped(); });
    stack->addWidget(defer_, 0, Qt::AlignLeft);
    stack->addStretch(1);

    refresh();
    poll_ = new QTimer(this);
    poll_->setInterval(d_.pollInterval);
    connect(poll_, &QTimer::timeout, this, [this] { pollTick(); });
    poll_->start();
}

bool CaptureScreen::trusted() const {
    return d_.accessibility && d_.accessibility->isProcessTrusted(false);
}

void CaptureScreen::refresh() {
    if (!enable_)
        return;
    const bool prompted = d_.hasPromptedOS && *d_.hasPromptedOS;
    if (trusted()) {
        enable_->setVisible(false);
        badge_->setVisible(true);
        // After our own prompt, apps started before it may not expose their text yet.
        status_->setText(prompted ? restartText : QString(), brandFont(13), QuorrinBrand::textMuted());
        if (d_.setPrimaryEnabled)
            d_.setPrimaryEnabled(true);
    } else {
        enable_->setVisible(true);
        badge_->setVisible(false);
        if (prompted) {
            enable_->setText(openSettingsText);
            status_->setText(waitingText, brandFont(13), QuorrinBrand::textMuted());
        } else {
            enable_->setText(enableText);
            status_->setText(whyText, brandFont(13), QuorrinBrand::gray500());
        }
        enable_->setEnabled(true);
        if (d_.setPrimaryEnabled)
            d_.setPrimaryEnabled(false);
    }
    QuorrinBrand::stylePrimaryButton(enable_, 34);
}

void CaptureScreen::enableTapped() {
    if (trusted()) {
        refresh();
        return;
    }
    if (d_.hasPromptedOS && *d_.hasPromptedOS) {
        if (d_.workspace)
            d_.workspace->open(QUrl(Workspace::accessibilitySettingsURL));
    } else {
        if (d_.hasPromptedOS)
            *d_.hasPromptedOS = true;
        if (d_.accessibility)
            d_.accessibility->isProcessTrusted(true);
        if (d_.defaults)
            d_.defaults->set(QStringLiteral("onboarding.axPromptShown"), true);
    }
    refresh();
}

void CaptureScreen::pollTick() {
    const bool now = trusted();
    if (d_.primaryEnabled && now == d_.primaryEnabled())
        return;
    const QString loggedKey = QStringLiteral("onboarding.captureActivationLogged");
    if (now && d_.defaults && !d_.defaults->boolForKey(loggedKey)) {
        Logger::log(QStringLiteral("onboarding_capture_enabled (activation)"));
        d_.defaults->set(loggedKey, true);
    }
    refresh();
}

void CaptureScreen::deferTapped() {
    Logger::log(QString::fromUtf8("onboarding: capture skipped — advancing without AX trust"));
    if (d_.defaults)
        d_.defaults->set(QStringLiteral("onboarding.captureDeferred"), true);
    if (d_.analytics) {
        const AnalyticsConsent::Snapshot consent = AnalyticsConsent::snapshot();
        if (consent.granted)
            d_.analytics->track(QStringLiteral("capture_deferred"), std::nullopt, std::nullopt,
                                consent.generation);
    }
    stopPolling();
    if (d_.onDefer)
        d_.onDefer();
}

void CaptureScreen::stopPolling() {
    if (poll_)
        poll_->stop();
}

bool CaptureScreen::isPolling() const {
    return poll_ && poll_->isActive();
}
