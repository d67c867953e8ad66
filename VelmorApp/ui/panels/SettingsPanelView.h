#pragma once

#include "services/AccountRecords.h"

#include <QDateTime>
#include <QMap>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AcknowledgementsWindowController;
class Analytics;
class AuthManager;
class BrandButton;
class BrandDropdown;
class BrandLabel;
class BrandSwitch;
class CapturePauseManager;
class Config;
class DataWipe;
class Database;
class QDialog;
class HotkeyRecorderControl;
class InsetLineEdit;
class Pasteboard;
class QVBoxLayout;
class ShareDisplayNameObserver;

// The main window's Settings section: one scrolling column of 600-px cards holding every preference
// (coaching voice, share name, capture mode, glyph, nudge, updates, analytics, ad measurement), the
// mentor's hot key with today's rewrite count, the account, support and legal links, the
// acknowledgements, the accessibility page's row, and the quit button.
//
// The page reads each setting when it is built; refresh() reads the voice, the share name, the
// capture pause, the hot key, the accessibility summary and the account again. It follows the
// hot key's registration, the accessibility summary and the sign-in state while it exists.
// Main thread only.
class SettingsPanelView final : public QScrollArea {
    Q_OBJECT
public:
    // What the page asks of the application. An empty member takes the default named beside it.
    struct Services {
        // The software updater (nothing / off / "?" when empty).
        std::function<void()> checkForUpdates; // a check the user asked for; the updater shows the rest
        std::function<bool()> autoInstallEnabled;
        std::function<void(bool)> setAutoInstallEnabled;
        std::function<bool()> betaChannelEnabled;
        std::function<void(bool)> setBetaChannelEnabled;
        std::function<QString()> currentVersionDisplay; // "v1.4.2 (57)"
        std::function<void()> quit;                     // the application's quit request
        std::function<bool(const QUrl&)> openURL;       // Workspace::current()->open
        // The account (signed out when empty); see useAccount.
        std::function<bool()> isSignedIn;
        std::function<std::optional<AuthUser>()> user;
        std::function<void()> startGoogleConsentSync;
        Database* store = nullptr;                   // Database::shared(): today's rewrite count
        std::function<QDateTime()> now;              // the wall clock
        const Config* config = nullptr;              // Config::shared(): whether the glyph exists
        Analytics* analytics = nullptr;              // Analytics::shared()
        CapturePauseManager* capturePause = nullptr; // CapturePauseManager::shared()
        Pasteboard* pasteboard = nullptr;            // Pasteboard::shared(): the mail fallback
        // A modal message (a message box over the page).
        std::function<void(const QString& title, const QString& text)> alert;
        // A modal message with buttons; the index of the one pressed (-1: closed otherwise).
        std::function<int(const QString& title, const QString& text, const QStringList& buttons)> choose;
        // Runs a modal dialog to its end (QDialog::exec); answers its result.
        std::function<int(QDialog& dialog)> runDialog;

        // The support tools: opening one of our files, and re-reading the configuration files.
        std::function<bool(const QString& path)> openFile; // Workspace::current()->openFile
        std::function<void()> reloadConfiguration;         // Config::shared().reloadFromDisk()

        // The account client of the account actions (none: every action asks for a sign-in).
        AuthManager* account = nullptr;

        // The destructive actions' collaborators (the shared ones when empty), and the shell's part
        // of an uninstall.
        std::shared_ptr<DataWipe> wipe;
        std::function<void()> stopRuntimeForUninstall;   // capture and the schedulers stop first
        std::function<QStringList()> removeDesktopFiles; // the shell's leftovers; what could not go
        std::function<void()> quitAfterUninstall;        // a quit that stores and sends nothing more

        // The account client's sign-in state, profile, consent sync and account actions.
        void useAccount(AuthManager& account);
    };

    static constexpr int columnWidth = 600;

    explicit SettingsPanelView(Services services, QWidget* parent = nullptr);
    ~SettingsPanelView() override;

    // Reads again what may have changed while the page was hidden.
    void refresh();

    // The accessibility row's target; set by the host.
    std::function<void()> onAccessibilityTapped;

    // The account actions. Service calls run on a worker; their outcome comes back to the page
    // (dropped when the page is gone) and ends in one alert.
    void accountButtonTapped();
    void editProfileTapped();
    void changePasswordTapped();
    void resendVerificationTapped();
    // What an alert says of a failed account call.
    static QString accountErrorText(const std::exception_ptr& error);
    // The dialogs' fields and their labelled stack.
    static InsetLineEdit* makeDialogTextField(const QString& value, bool secure);
    static QWidget* dialogStack(const std::vector<std::pair<QString, InsetLineEdit*>>& fields);
    // The sign-up password rule, in the settings page's words.
    static std::pair<bool, QString> passwordStrengthMessage(const QString& password,
                                                            const QStringList& userInputs);

    // The destructive actions: each opens its type-to-confirm dialog.
    void clearDataPressed();
    void forgetEverythingPressed();
    void uninstallPressed();
    // The modal type-to-confirm dialog; `onConfirm` runs once it closed on its confirm button with
    // exactly the word typed.
    void runTypeToConfirm(const QString& title, const QString& body, const QString& requiredWord,
                          const QString& confirmTitle, const std::function<void()>& onConfirm);
    // The sequences behind the dialogs (no dialog of their own but the closing alert).
    void performClearData();
    void performForgetEverything();
    void performLocalForgetEverything(const QString& priorInstallId);
    void performUninstall();
    // True while a destructive sequence runs (its buttons are disabled until its alert).
    bool destructiveActionRunning() const { return destructiveRunning_; }
    QWidget* dangerZone() const { return dangerZone_; }
    // The danger zone's buttons by title ("Clear data", "Forget everything", "Uninstall").
    BrandButton* dangerButton(const QString& title) const;
    // The closing alerts of clear data and forget everything, for what is still there.
    static std::pair<QString, QString> clearDataSummary(const QStringList& failures);
    // `reopenFailed`: why the store did not open again after the wipe.
    static std::pair<QString, QString>
    forgetSummary(const QStringList& failures, const std::optional<QString>& reopenFailed = std::nullopt);
    // The final uninstall alert's title and text for what is left.
    static std::pair<QString, QString> uninstallSummary(const QStringList& failures,
                                                        const std::optional<QString>& programFolder);

    // The alert box the default alert seams show (also for pictures).
    static std::unique_ptr<QWidget> makeAlertBox(const QString& title, const QString& text,
                                                 const QStringList& buttons, bool critical);

    // Support and legal links.
    void openPrivacyPolicy();
    void openTermsOfService();
    void emailSupportTapped();
    void reportIssueTapped();
    // A mail to the support address; when none can be formed or opened, the address goes to the
    // clipboard and an alert says so.
    void openMailto(const QString& subject, const std::optional<QString>& body);
    // The mail link itself: "mailto:" with the subject and the body encoded ("%20" for a space).
    static QUrl mailtoURL(const QString& address, const QString& subject, const std::optional<QString>& body);
    // The bug report's body for a version display and the system's name.
    static QString bugReportBody(const QString& versionDisplay, const QString& systemName);

    // The support tools (no control of the page leads to them; the tray's Help menu does): the
    // diagnostics report on the clipboard, and the allowlist file opened for editing.
    void copyDiagnostics();
    void editAllowlist();
    static bool lineSafeForDiagnostics(const QString& line);
    static QStringList filterLogLinesForDiagnostics(const QStringList& lines);

    // The acknowledgements row: the page's own window, brought forward while it is shown.
    void openAcknowledgements();
    // "Open-source software included in Pondrel: Name (licence), … . Click View for full license
    // text." from the shipped entries of the acknowledgements document.
    static QString acknowledgementsTooltip(const QString& markdown);

    // The voices' sample sentences, in the dropdown's order.
    static QString voiceSample(const QString& rawVoice);

    // The parts, for the host and tests.
    QWidget* column() const { return column_; }
    BrandDropdown* voicePopup() const { return voicePopup_; }
    BrandLabel* voicePreview() const { return voicePreview_; }
    HotkeyRecorderControl* hotkeyRecorder() const { return hotkeyRecorder_; }
    BrandLabel* hotkeyCountLabel() const { return hotkeyCount_; }
    BrandLabel* hotkeyCountCaption() const { return hotkeyCountCaption_; }
    BrandDropdown* pausePopup() const { return pausePopup_; }
    BrandLabel* accountLabel() const { return accountLabel_; }
    BrandButton* accountButton() const { return accountButton_; }
    InsetLineEdit* shareDisplayNameField() const { return shareDisplayNameField_; }
    QWidget* accessibilityDisclosureContainer() const { return accessibilityDisclosureContainer_; }
    BrandSwitch* rewriteHintToggle() const { return rewriteHintToggle_; }
    BrandSwitch* nextDraftNudgeToggle() const { return nextDraftNudgeToggle_; }
    BrandSwitch* betaChannelToggle() const { return betaChannelToggle_; }
    BrandSwitch* autoInstallToggle() const { return autoInstallToggle_; }
    BrandSwitch* telemetryToggle() const { return telemetryToggle_; }
    BrandSwitch* adMeasurementToggle() const { return adMeasurementToggle_; }
    AcknowledgementsWindowController* acknowledgementsController() const {
        return acknowledgementsController_.get();
    }
    // The buttons of the rows, by the row's name ("Email support", "Check for updates", ...).
    BrandButton* rowButton(const QString& rowName) const;
    BrandButton* quitButton() const { return quitButton_; }

private:
    // Builders (one row or card each).
    QWidget* settingsRow(const QString& name, const QString& description, QWidget* control);
    QWidget* rowsCard(const QString& eyebrow, const std::vector<QWidget*>& rows, QWidget* helperBlock);
    QWidget* cardRowDivider();
    QWidget* disclosureRow(const QString& name, const QString& value, std::function<void()> onTap);
    void sizeDropdown(BrandDropdown* dropdown);
    void sizeTextField(InsetLineEdit* field);
    QWidget* versionRow();
    QWidget* footerActionsRow();
    QWidget* brandLinkFooter();
    QWidget* hotkeyStatCard();
    QWidget* accountCard();
    QWidget* accountStatusRow();
    QWidget* captureCard();
    // The destructive actions' card.
    QWidget* dangerZoneCard();
    BrandButton* makeDangerButton(const QString& title, std::function<void()> action, const QString& tooltip);
    QWidget* makeDangerLegend(const QStringList& lines);
    void setDangerButtonsEnabled(bool enabled);
    // Runs `work` on a worker thread and `done` back on the GUI thread with what it threw, unless
    // the page is gone by then.
    void runOnWorker(std::function<void()> work, std::function<void(std::exception_ptr)> done);
    DataWipe& wipe();
    BrandButton* actionButton(const QString& title, std::function<void()> action);
    // A row named `name` whose one control is a button (kept in rowButtons_ by that name).
    QWidget* linkRow(const QString& name, const QString& buttonTitle, const QString& tooltip,
                     std::function<void()> action);
    void buildLayout();

    // Preference rows.
    QWidget* voiceRegisterRow();
    QWidget* voiceSampleHelperBlock();
    QWidget* shareDisplayNameRow();
    QWidget* captureModeRow();
    QWidget* rewriteHintRow();
    QWidget* nextDraftNudgeRow();
    QWidget* checkForUpdatesRow();
    QWidget* autoInstallRow();
    QWidget* betaChannelRow();
    QWidget* telemetryRow();
    QWidget* emailSupportRow();
    QWidget* reportIssueRow();
    QWidget* privacyChoicesRow();
    QWidget* privacyPolicyRow();
    QWidget* termsOfServiceRow();
    QWidget* acknowledgementsRow();

    // Handlers.
    void voicePicked(const std::optional<QVariant>& value);
    void shareDisplayNameCommitted(const QString& text);
    void captureModePicked(const std::optional<QVariant>& value);
    void rewriteHintChanged();
    void nextDraftNudgeChanged();
    void checkForUpdatesTapped();
    void autoInstallChanged();
    void betaChannelChanged();
    void telemetryToggleChanged();
    void adMeasurementToggleChanged();
    // Sends an event without properties while analytics consent is granted, under the consent's
    // generation of this moment.
    void trackConsented(const QString& event);

    // Refresh steps.
    void refreshFromConfig();
    void refreshAccessibilityDisclosure();
    void refreshAccountRow();

    QDateTime now() const;
    bool signedIn() const;
    std::optional<AuthUser> signedInUser() const;

    Services services_;
    Database& store_;
    const Config& config_;
    Analytics& analytics_;
    CapturePauseManager& capturePause_;
    Pasteboard& pasteboard_;

    QWidget* document_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    BrandDropdown* voicePopup_ = nullptr;
    BrandLabel* voicePreview_ = nullptr;
    HotkeyRecorderControl* hotkeyRecorder_ = nullptr;
    BrandLabel* hotkeyCount_ = nullptr;
    BrandLabel* hotkeyCountCaption_ = nullptr;
    BrandDropdown* pausePopup_ = nullptr;
    BrandLabel* accountLabel_ = nullptr;
    BrandButton* accountButton_ = nullptr;
    InsetLineEdit* shareDisplayNameField_ = nullptr;
    ShareDisplayNameObserver* shareNameObserver_ = nullptr;
    QWidget* accessibilityDisclosureContainer_ = nullptr;
    BrandSwitch* rewriteHintToggle_ = nullptr;
    BrandSwitch* nextDraftNudgeToggle_ = nullptr;
    BrandSwitch* betaChannelToggle_ = nullptr;
    BrandSwitch* autoInstallToggle_ = nullptr;
    BrandSwitch* telemetryToggle_ = nullptr;
    BrandSwitch* adMeasurementToggle_ = nullptr;
    BrandButton* quitButton_ = nullptr;
    std::unique_ptr<AcknowledgementsWindowController> acknowledgementsController_;
    QMap<QString, BrandButton*> rowButtons_;
    std::optional<quint64> hotkeyObserver_;
    std::optional<quint64> accessibilitySummaryObserver_;
    std::optional<quint64> authObserver_;
    QWidget* dangerZone_ = nullptr;
    QMap<QString, BrandButton*> dangerButtons_;
    bool destructiveRunning_ = false;
};
