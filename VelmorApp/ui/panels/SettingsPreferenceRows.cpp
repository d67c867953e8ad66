// The settings page's preference rows and what each does when the user changes it.
#include "ui/panels/SettingsPanelView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/InsetLineEdit.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/glyph/PromptWidgetController.h"
#include "ui/panels/SettingsText.h"
#include "ui/panels/ShareDisplayNameObserver.h"

#include "BuildInfo.h"
#include "Platform/foundation/Localization.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "core/Legal.h"
#include "core/Logger.h"
#include "core/NextDraftNudge.h"
#include "telemetry/AttributionStore.h"
#include "telemetry/Funnel.h"
#include "transcript/CapturePauseManager.h"

#include <QVariantAnimation>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using SettingsText::textFont;

namespace {

const char* boolText(bool value) {
    return value ? "true" : "false";
}

// The host of a build setting's address ("pondrel.quorrin.com"); the text itself when it has none.
QString hostOf(const char* address) {
    const QUrl url(QString::fromUtf8(address));
    return url.host().isEmpty() ? QString::fromUtf8(address) : url.host();
}

BrandSwitch* withTooltip(BrandSwitch* toggle, const QString& tooltip) {
    toggle->setToolTip(tooltip);
    return toggle;
}

// A switch shows the value read when its row is built at once: only the user's flips slide.
void showInitially(BrandSwitch* toggle, bool on) {
    toggle->setOn(on);
    if (QVariantAnimation* slide = toggle->animation())
        slide->setCurrentTime(slide->duration());
}

} // namespace

QString SettingsPanelView::voiceSample(const QString& rawVoice) {
    if (rawVoice == QLatin1String("direct"))
        return QStringLiteral(
            "You skipped the verification step in four of today's nine prompts. Start the next one "
            "by asking where the claim comes from.");
    if (rawVoice == QLatin1String("analytical"))
        return QStringLiteral(
            "Information management dropped from 4 to 3 today \u2014 two prompts accepted model "
            "claims without a source. Trade-off: speed vs. verifiability.");
    if (rawVoice == QLatin1String("minimal"))
        return QStringLiteral("Ask for a source on the next prompt.");
    return QStringLiteral("What would have changed if you'd asked what you were missing before committing?");
}

void SettingsPanelView::trackConsented(const QString& event) {
    const AnalyticsConsent::Snapshot consent = AnalyticsConsent::snapshot();
    if (consent.granted)
        analytics_.track(event, std::nullopt, std::nullopt, consent.generation);
}

// ---- Coaching -------------------------------------------------------------------------------------

QWidget* SettingsPanelView::voiceRegisterRow() {
    voicePopup_->setItems({{QStringLiteral("Socratic"), QStringLiteral("socratic")},
                           {QStringLiteral("Direct"), QStringLiteral("direct")},
                           {QStringLiteral("Analytical"), QStringLiteral("analytical")},
                           {QStringLiteral("Minimal"), QStringLiteral("minimal")}},
                          0);
    QPointer<SettingsPanelView> self(this);
    voicePopup_->onChange = [self](int, std::optional<QVariant> value) {
        if (self)
            self->voicePicked(value);
    };
    sizeDropdown(voicePopup_);
    return settingsRow(QStringLiteral("Voice register"), QString(), voicePopup_);
}

void SettingsPanelView::voicePicked(const std::optional<QVariant>& value) {
    if (!value || value->typeId() != QMetaType::QString)
        return;
    const std::optional<CoachingVoice> voice = coachingVoiceFromString(value->toString());
    if (!voice)
        return;
    Config::shared().setCoachingVoice(*voice);
    Logger::log(QStringLiteral("coaching voice changed to ") + toString(*voice));
    voicePreview_->setText(voiceSample(toString(*voice)), textFont(11, 400, true), QuorrinBrand::textMuted());
}

QWidget* SettingsPanelView::voiceSampleHelperBlock() {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("voiceSampleHelper"));
    block->setFixedWidth(columnWidth);
    setAdaptiveColors(block, QuorrinBrand::gray50(), std::nullopt);
    auto* layout = new QHBoxLayout(block);
    layout->setContentsMargins(14, 8, 14, 10);
    layout->setSpacing(8);

    auto* dotColumn = new QWidget(block);
    dotColumn->setFixedWidth(6);
    auto* dotLayout = new QVBoxLayout(dotColumn);
    dotLayout->setContentsMargins(0, 6, 0, 0);
    auto* dot = new QWidget(dotColumn);
    dot->setFixedSize(6, 6);
    Layer::ensure(dot)->setCornerRadius(3);
    BrandColor dotColor = QuorrinBrand::primary();
    dotColor.light.setAlphaF(0.7f);
    dotColor.dark.setAlphaF(0.7f);
    setAdaptiveColors(dot, dotColor, std::nullopt);
    dotLayout->addWidget(dot);
    dotLayout->addStretch(1);
    layout->addWidget(dotColumn, 0, Qt::AlignTop);

    voicePreview_->setParent(block);
    voicePreview_->setObjectName(QStringLiteral("voicePreview"));
    voicePreview_->setWordWrap(true);
    voicePreview_->setMaximumLines(3);
    voicePreview_->setPreferredMaxLayoutWidth(560);
    layout->addWidget(voicePreview_, 1, Qt::AlignTop);
    return block;
}

// ---- Sharing --------------------------------------------------------------------------------------

QWidget* SettingsPanelView::shareDisplayNameRow() {
    InsetLineEdit* field = shareDisplayNameField_;
    Layer* layer = Layer::ensure(field);
    layer->setBorderWidth(1);
    layer->setCornerRadius(8);
    setAdaptiveColors(field, QuorrinBrand::surface(), QuorrinBrand::gray300());
    setAdaptiveTextColor(field, QuorrinBrand::textOnLight());
    field->setPlaceholderText(QStringLiteral("Anonymous"));
    field->setText(config_.shareDisplayName().value_or(QString()));
    field->setFixedHeight(24);
    sizeTextField(field);

    shareNameObserver_ = new ShareDisplayNameObserver(this);
    QPointer<SettingsPanelView> self(this);
    shareNameObserver_->onCommit = [self](const QString& text) {
        if (self)
            self->shareDisplayNameCommitted(text);
    };
    shareNameObserver_->observe(field);
    return settingsRow(QStringLiteral("Display name"), QStringLiteral("Shown on shared walls"), field);
}

void SettingsPanelView::shareDisplayNameCommitted(const QString& text) {
    const QString trimmed = text.trimmed();
    Config::shared().setShareDisplayName(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
    Logger::log(QStringLiteral("share display name updated (anonymous=%1)")
                    .arg(QLatin1String(
                        boolText(UserDefaults::standard().boolForKey(QStringLiteral("share.anonymous"))))));
    shareDisplayNameField_->setText(config_.shareDisplayName().value_or(QString()));
}

// ---- Capture --------------------------------------------------------------------------------------

QWidget* SettingsPanelView::captureModeRow() {
    pausePopup_->setItems({{QStringLiteral("Capturing"), QVariant()},
                           {QStringLiteral("Pause 15 min"), QStringLiteral("15m")},
                           {QStringLiteral("Pause 1 hour"), QStringLiteral("1h")},
                           {QStringLiteral("Pause until tmrw"), QStringLiteral("today")},
                           {QStringLiteral("Resume"), QStringLiteral("resume")}},
                          capturePause_.isPaused(now()) ? 1 : 0);
    QPointer<SettingsPanelView> self(this);
    pausePopup_->onChange = [self](int, std::optional<QVariant> value) {
        if (self)
            self->captureModePicked(value);
    };
    sizeDropdown(pausePopup_);
    return settingsRow(QStringLiteral("Mode"), QString(), pausePopup_);
}

void SettingsPanelView::captureModePicked(const std::optional<QVariant>& value) {
    if (!value)
        return;
    if (!value->isValid() || value->toString() == QLatin1String("resume")) {
        capturePause_.resume();
        return;
    }
    if (value->typeId() != QMetaType::QString)
        return;
    if (const std::optional<PauseDuration> duration = pauseDurationFromString(value->toString()))
        capturePause_.pause(*duration, now());
}

QWidget* SettingsPanelView::rewriteHintRow() {
    showInitially(rewriteHintToggle_,
                  !UserDefaults::standard().boolForKey(PromptWidgetController::userHiddenKey));
    connect(rewriteHintToggle_, &BrandSwitch::activated, this, &SettingsPanelView::rewriteHintChanged);
    return settingsRow(
        QStringLiteral("Show in-field glyph"),
        QStringLiteral("The small mark by your AI prompt field. Scoring continues either way; this "
                       "only hides the mark."),
        rewriteHintToggle_);
}

void SettingsPanelView::rewriteHintChanged() {
    const bool show = rewriteHintToggle_->isOn();
    UserDefaults::standard().set(PromptWidgetController::userHiddenKey, !show);
    Funnel::glyphVisibilityChanged(show, QStringLiteral("settings_toggle"));
    NotificationCenter::shared().post(PromptWidgetController::preferenceChangedNotification);
    Logger::log(QStringLiteral("settings: rewrite hint show=") + QLatin1String(boolText(show)));
}

QWidget* SettingsPanelView::nextDraftNudgeRow() {
    showInitially(nextDraftNudgeToggle_, NextDraftNudge::isEnabled());
    connect(nextDraftNudgeToggle_, &BrandSwitch::activated, this, &SettingsPanelView::nextDraftNudgeChanged);
    const Config::Hotkey chord = config_.mentorHotkey().value_or(
        Config::Hotkey{HotkeyManager::defaultKeyCode, HotkeyManager::defaultModifiers});
    return settingsRow(
        QStringLiteral("Next-draft reminder"),
        QStringLiteral("When a prompt scores light on a lens, the mark suggests %1 once on your next "
                       "draft. At most once a day.")
            .arg(HotkeyManager::displayString(chord.keyCode, chord.modifierFlags)),
        nextDraftNudgeToggle_);
}

void SettingsPanelView::nextDraftNudgeChanged() {
    const bool on = nextDraftNudgeToggle_->isOn();
    UserDefaults::standard().set(QStringLiteral("nextDraftNudge.enabled"), on);
    Logger::log(QStringLiteral("settings: next-draft nudge enabled=") + QLatin1String(boolText(on)));
}

// ---- Updates --------------------------------------------------------------------------------------

QWidget* SettingsPanelView::checkForUpdatesRow() {
    const QString name =
        L10n::text("settings.updates.title", "Check for updates", "Settings row: check for updates");
    return linkRow(
        name, L10n::text("settings.updates.checkNow", "Check now", "Settings button: check for updates now"),
        L10n::text("settings.updates.tooltip", "Look for a newer Pondrel build on %1.",
                   "Tooltip on Check now; %1 = the update download host")
            .arg(hostOf(BuildInfo::updateFeedURL)),
        [this] { checkForUpdatesTapped(); });
}

void SettingsPanelView::checkForUpdatesTapped() {
    Logger::log(QStringLiteral("settings: Check for updates tapped"));
    if (services_.checkForUpdates)
        services_.checkForUpdates();
}

QWidget* SettingsPanelView::autoInstallRow() {
    showInitially(autoInstallToggle_, services_.autoInstallEnabled && services_.autoInstallEnabled());
    connect(autoInstallToggle_, &BrandSwitch::activated, this, &SettingsPanelView::autoInstallChanged);
    withTooltip(
        autoInstallToggle_,
        L10n::text("settings.updates.autoInstall.tooltip",
                   "Updates download in the background and install when Pondrel restarts \u2014 you'll get a "
                   "notification when one is ready. Turn this off to review each update before it installs.",
                   "Tooltip on the automatic install switch"));
    return settingsRow(QStringLiteral("Install updates automatically"), QString(), autoInstallToggle_);
}

void SettingsPanelView::autoInstallChanged() {
    if (services_.setAutoInstallEnabled)
        services_.setAutoInstallEnabled(autoInstallToggle_->isOn());
}

QWidget* SettingsPanelView::betaChannelRow() {
    showInitially(betaChannelToggle_, services_.betaChannelEnabled && services_.betaChannelEnabled());
    connect(betaChannelToggle_, &BrandSwitch::activated, this, &SettingsPanelView::betaChannelChanged);
    return settingsRow(QStringLiteral("Receive beta updates"), QString(), betaChannelToggle_);
}

void SettingsPanelView::betaChannelChanged() {
    if (services_.setBetaChannelEnabled)
        services_.setBetaChannelEnabled(betaChannelToggle_->isOn());
}

// ---- Telemetry ------------------------------------------------------------------------------------

QWidget* SettingsPanelView::telemetryRow() {
    showInitially(telemetryToggle_, AnalyticsConsent::granted());
    connect(telemetryToggle_, &BrandSwitch::activated, this, &SettingsPanelView::telemetryToggleChanged);
    const QStringList lines{
        QStringLiteral("What we collect when this is on:"),
        QStringLiteral("  \u2022 Feature usage (which buttons / settings are touched)"),
        QStringLiteral("  \u2022 Performance + diagnostic counters"),
        QStringLiteral("  \u2022 Crash reports"),
        QString(),
        QStringLiteral("What we never collect:"),
        QStringLiteral("  \u2022 The text you write or any prompt content"),
        QStringLiteral("  \u2022 The contents of your coaching history"),
        QStringLiteral("  \u2022 Window titles, screen captures, or keystrokes"),
        QString(),
        QStringLiteral(
            "Data goes to %1 under an anonymous install ID. We don't sell or share it. Toggle off to stop "
            "immediately."),
    };
    static const QByteArray englishTooltip = lines.join(QLatin1Char('\n')).toUtf8();
    withTooltip(telemetryToggle_, L10n::text("settings.telemetry.tooltip", englishTooltip.constData(),
                                             "Tooltip on the analytics switch; %1 = the analytics service")
                                      .arg(hostOf(BuildInfo::analyticsHost)));
    return settingsRow(L10n::text("settings.telemetry.title", "Share anonymous usage analytics",
                                  "Settings row: analytics switch"),
                       L10n::text("settings.telemetry.description",
                                  "No prompt content, no PII \u2014 just feature usage so we can prioritize",
                                  "Description under the analytics switch"),
                       telemetryToggle_);
}

void SettingsPanelView::telemetryToggleChanged() {
    const bool on = telemetryToggle_->isOn();
    // Waits for the analytics queue: the consent is stored and the opt-in or opt-out queued on return.
    analytics_.setOptedIn(on);
    Logger::log(QStringLiteral("settings: telemetry opt-in set to ") + QLatin1String(boolText(on)));
}

// ---- Support --------------------------------------------------------------------------------------

QWidget* SettingsPanelView::emailSupportRow() {
    const QString name =
        L10n::text("settings.support.email.title", "Email support", "Settings row: email support");
    return linkRow(
        name, L10n::text("settings.support.email.button", "Email", "Settings button: write to support"),
        L10n::text("settings.support.email.tooltip", "Opens your default mail app addressed to %1.",
                   "Tooltip on the Email button; %1 = the support address")
            .arg(QString::fromUtf8(BuildInfo::supportEmail)),
        [this] { emailSupportTapped(); });
}

QWidget* SettingsPanelView::reportIssueRow() {
    const QString name =
        L10n::text("settings.support.report.title", "Report an issue", "Settings row: bug report");
    return linkRow(
        name, L10n::text("settings.support.report.button", "Report", "Settings button: write a bug report"),
        L10n::text("settings.support.report.tooltip",
                   "Opens a pre-filled bug report with your app version and Linux version.",
                   "Tooltip on the Report button"),
        [this] { reportIssueTapped(); });
}

// ---- About ----------------------------------------------------------------------------------------

QWidget* SettingsPanelView::privacyChoicesRow() {
    showInitially(adMeasurementToggle_, config_.adMeasurementEnabled());
    connect(adMeasurementToggle_, &BrandSwitch::activated, this,
            &SettingsPanelView::adMeasurementToggleChanged);
    withTooltip(
        adMeasurementToggle_,
        L10n::text(
            "settings.about.adConsent.tooltip",
            "When on, Pondrel reports your signup to the ad platform that brought you here, matched by "
            "a hashed email. Turning it off stops that report. Your prompts and scores are never "
            "shared either way.",
            "Tooltip on the ad measurement switch"));
    return settingsRow(
        L10n::text("settings.about.adConsent.title", "Ad measurement", "Settings row: ad measurement"),
        L10n::text("settings.about.adConsent.description",
                   "Pondrel reports signups to the ad platforms that brought you here, using a hashed "
                   "email. Never your prompts or scores.",
                   "Description under the ad measurement switch"),
        adMeasurementToggle_);
}

void SettingsPanelView::adMeasurementToggleChanged() {
    const bool on = adMeasurementToggle_->isOn();
    // The record replaces the stored one (turning off also drops the click identifiers); a record
    // that cannot be written leaves the previous one in force.
    AttributionStore(UserDefaults::standard()).storeDesktopConsent(on, now());
    if (services_.startGoogleConsentSync)
        services_.startGoogleConsentSync();
    Logger::log(QStringLiteral("settings: ad measurement set to ") + QLatin1String(boolText(on)));
}

QWidget* SettingsPanelView::privacyPolicyRow() {
    const QString name =
        L10n::text("settings.about.privacy.title", "Privacy Policy", "Settings row: privacy policy");
    return linkRow(
        name, L10n::text("settings.about.privacy.button", "Open", "Settings button: open the privacy policy"),
        L10n::text("settings.about.privacy.tooltip",
                   "Opens the Privacy Policy at %1 in your default browser.",
                   "Tooltip on the privacy policy's Open button; %1 = its address")
            .arg(LegalVersions::privacyURL().toString()),
        [this] { openPrivacyPolicy(); });
}

QWidget* SettingsPanelView::termsOfServiceRow() {
    const QString name =
        L10n::text("settings.about.terms.title", "Terms of Service", "Settings row: terms of service");
    return linkRow(
        name, L10n::text("settings.about.terms.button", "Open", "Settings button: open the terms of service"),
        L10n::text("settings.about.terms.tooltip",
                   "Opens the Terms of Service at %1 in your default browser.",
                   "Tooltip on the terms of service's Open button; %1 = its address")
            .arg(LegalVersions::termsURL().toString()),
        [this] { openTermsOfService(); });
}

QWidget* SettingsPanelView::acknowledgementsRow() {
    const QString name =
        L10n::text("settings.about.ack.title", "Acknowledgements", "Settings row: acknowledgements");
    return linkRow(
        name, L10n::text("settings.about.ack.button", "View", "Settings button: open the acknowledgements"),
        acknowledgementsTooltip(LegalDocs::loadMarkdown(QStringLiteral("Acknowledgements"))),
        [this] { openAcknowledgements(); });
}
