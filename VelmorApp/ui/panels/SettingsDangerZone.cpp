// The danger zone: the card, the type-to-confirm dialog, and clear, forget and uninstall.
#include "SettingsPanelView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/panels/DataWipe.h"
#include "ui/panels/PanelDialog.h"
#include "ui/panels/SettingsText.h"
#include "ui/panels/TypeToConfirmObserver.h"

#include "Platform/foundation/ErrorText.h"
#include "Platform/foundation/Localization.h"
#include "Platform/workspace/Workspace.h"
#include "core/Logger.h"
#include "services/AuthManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

using SettingsText::textFont;

namespace {

BrandColor withAlpha(BrandColor color, double alpha) {
    color.light.setAlphaF(alpha);
    color.dark.setAlphaF(alpha);
    return color;
}

QString cancelTitle() {
    return L10n::text("common.cancel", "Cancel", "Generic Cancel button");
}

// What could not go, one item a line.
QString leftoversText(const QStringList& failures) {
    return QStringLiteral("Could not remove:\n") + failures.join(QLatin1Char('\n'));
}

} // namespace

DataWipe& SettingsPanelView::wipe() {
    if (!services_.wipe) {
        DataWipe::Dependencies d;
        d.store = &store_;
        d.analytics = &analytics_;
        services_.wipe = std::make_shared<DataWipe>(std::move(d));
    }
    return *services_.wipe;
}

BrandButton* SettingsPanelView::dangerButton(const QString& title) const {
    return dangerButtons_.value(title, nullptr);
}

BrandButton* SettingsPanelView::makeDangerButton(const QString& title, std::function<void()> action,
                                                 const QString& tooltip) {
    auto* button = new BrandButton(title);
    QuorrinBrand::styleDangerButton(button, 32);
    button->setToolTip(tooltip);
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    dangerButtons_.insert(title, button);
    return button;
}

QWidget* SettingsPanelView::makeDangerLegend(const QStringList& lines) {
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("dangerLegend"));
    legend->setFixedWidth(568);
    auto* layout = new QVBoxLayout(legend);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (const QString& line : lines) {
        BrandLabel* label = SettingsText::label(line, textFont(11), QuorrinBrand::textMuted(), legend);
        label->setMaximumLines(1);
        label->setPreferredMaxLayoutWidth(560);
        layout->addWidget(label);
    }
    return legend;
}

QWidget* SettingsPanelView::dangerZoneCard() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("dangerZoneCard"));
    card->setFixedWidth(columnWidth);
    Layer* layer = Layer::ensure(card);
    layer->setBorderWidth(1);
    layer->setCornerRadius(8);
    layer->setMasksToBounds(true);
    setAdaptiveColors(card, withAlpha(QuorrinBrand::danger(), 0.025),
                      withAlpha(QuorrinBrand::danger(), 0.25));

    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(12);
    auto* stripe = new QWidget(card);
    stripe->setObjectName(QStringLiteral("dangerStripe"));
    stripe->setFixedWidth(3);
    setAdaptiveColors(stripe, QuorrinBrand::danger(), std::nullopt);
    row->addWidget(stripe);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    column->addWidget(
        SettingsText::label(QStringLiteral("DANGER ZONE"), textFont(10, 500), QuorrinBrand::danger(), card));
    column->addSpacing(3);

    auto* buttons = new QWidget(card);
    buttons->setFixedWidth(568);
    auto* buttonStack = new QVBoxLayout(buttons);
    buttonStack->setContentsMargins(0, 0, 0, 0);
    buttonStack->setSpacing(8);
    const struct {
        QString title;
        std::function<void()> action;
        QString tooltip;
        bool hidden;
    } actions[] = {
        {QStringLiteral("Clear data"), [this] { clearDataPressed(); },
         QStringLiteral(
             "Delete all captured prompts and reset your measures. Keeps your settings and account."),
         false},
        {QStringLiteral("Forget everything"), [this] { forgetEverythingPressed(); },
         QStringLiteral("Wipe data, settings, and account."), true},
        {QStringLiteral("Uninstall"), [this] { uninstallPressed(); },
         QStringLiteral("Wipe data, settings, and this computer's sign-in, then remove Pondrel and quit."),
         false},
    };
    for (const auto& a : actions) {
        BrandButton* button = makeDangerButton(a.title, a.action, a.tooltip);
        button->setParent(buttons);
        button->setFixedWidth(568);
        buttonStack->addWidget(button);
        if (a.hidden)
            button->hide();
    }
    column->addWidget(buttons);
    column->addSpacing(6);
    column->addWidget(makeDangerLegend(
        {QStringLiteral("Clear data \u2014 keeps your account."),
         QStringLiteral("Uninstall \u2014 wipes this computer's sign-in too, then quits the app.")}));
    row->addLayout(column, 1);
    dangerZone_ = card;
    return card;
}

void SettingsPanelView::setDangerButtonsEnabled(bool enabled) {
    destructiveRunning_ = !enabled;
    for (BrandButton* button : std::as_const(dangerButtons_))
        button->setEnabled(enabled);
}

void SettingsPanelView::runTypeToConfirm(const QString& title, const QString& body,
                                         const QString& requiredWord, const QString& confirmTitle,
                                         const std::function<void()>& onConfirm) {
    const QString hint =
        L10n::text("settings.typeToConfirm.hint", "\n\nType %@ to enable the button.",
                   "Type-to-confirm helper line appended to the body. %@ is the required word "
                   "(e.g. CLEAR, FORGET, UNINSTALL)");
    const QString placeholder =
        L10n::text("settings.typeToConfirm.placeholder", "Type %@ to confirm",
                   "Placeholder in the type-to-confirm field; %@ is the required word "
                   "(e.g. CLEAR, FORGET, UNINSTALL)");
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("typeToConfirmField"));
    field->setFixedSize(260, 24);
    field->setPlaceholderText(QString(placeholder).replace(QStringLiteral("%@"), requiredWord));
    field->setAccessibleName(field->placeholderText());
    field->setFont(QuorrinBrand::monospacedFont(13));
    PanelDialog dialog(title, body + QString(hint).replace(QStringLiteral("%@"), requiredWord), field,
                       confirmTitle, cancelTitle(), PanelDialog::Style::critical, this);
    dialog.confirmButton()->setEnabled(false);
    TypeToConfirmObserver observer(requiredWord, dialog.confirmButton());
    connect(field, &QLineEdit::textChanged, &observer, &TypeToConfirmObserver::textDidChange);
    QPointer<QLineEdit> focusTarget(field);
    QTimer::singleShot(0, field, [focusTarget] {
        if (focusTarget)
            focusTarget->setFocus(Qt::OtherFocusReason);
    });
    field->setFocus(Qt::OtherFocusReason);
    const int result = services_.runDialog(dialog);
    if (result == QDialog::Accepted && field->text() == requiredWord)
        onConfirm();
}

void SettingsPanelView::clearDataPressed() {
    runTypeToConfirm(
        L10n::text("settings.clearData.title", "Clear data?",
                   "Type-to-confirm dialog title \u2014 clear local data, preserve settings"),
        L10n::text(
            "settings.clearData.body",
            "This deletes every captured prompt, score, and recap from your local database. Your account "
            "and settings are preserved. This cannot be undone.",
            "Type-to-confirm dialog body \u2014 clear data"),
        QStringLiteral("CLEAR"),
        L10n::text("settings.clearData.confirm", "Clear data", "Destructive button label \u2014 clear data"),
        [this] { performClearData(); });
}

void SettingsPanelView::forgetEverythingPressed() {
    runTypeToConfirm(
        L10n::text("settings.forget.title", "Forget everything?",
                   "Type-to-confirm dialog title \u2014 forget everything (data + settings)"),
        L10n::text(
            "settings.forget.body",
            "This permanently deletes every captured prompt, every score, and every recap from your local "
            "database. This cannot be undone.",
            "Type-to-confirm dialog body \u2014 forget everything"),
        QStringLiteral("FORGET"),
        L10n::text("settings.forget.confirm", "Forget everything",
                   "Destructive button label \u2014 forget everything"),
        [this] { performForgetEverything(); });
}

void SettingsPanelView::uninstallPressed() {
    runTypeToConfirm(
        L10n::text("settings.uninstall.title", "Uninstall Pondrel?",
                   "Type-to-confirm dialog title \u2014 uninstall"),
        L10n::text(
            "settings.uninstall.body",
            "This deletes all Pondrel data and removes the app from your system. You'll need to reinstall "
            "to use it again. This cannot be undone.",
            "Type-to-confirm dialog body \u2014 uninstall"),
        QStringLiteral("UNINSTALL"),
        L10n::text("settings.uninstall.confirm", "Uninstall Pondrel",
                   "Destructive button label \u2014 uninstall"),
        [this] { performUninstall(); });
}

void SettingsPanelView::performClearData() {
    setDangerButtonsEnabled(false);
    std::shared_ptr<DataWipe> sequence = (wipe(), services_.wipe);
    auto outcome = std::make_shared<DataWipe::ClearOutcome>();
    runOnWorker([sequence, outcome] { *outcome = sequence->clearData(); },
                [this, outcome](std::exception_ptr error) {
                    QStringList failures = outcome->failures;
                    if (error) {
                        Logger::log(QStringLiteral("settings: clear data stopped: ") + errorText(error));
                        failures << QStringLiteral("the rest of the history (") + errorText(error) + u')';
                    }
                    const auto [title, body] = clearDataSummary(failures);
                    services_.alert(title, body);
                    setDangerButtonsEnabled(true);
                });
}

void SettingsPanelView::performForgetEverything() {
    const QString priorInstallId = wipe().installId();
    if (!signedIn() || !services_.account) {
        performLocalForgetEverything(priorInstallId);
        return;
    }
    setDangerButtonsEnabled(false);
    AuthManager* account = services_.account;
    runOnWorker([account] { account->deleteAccount(); },
                [this, priorInstallId](std::exception_ptr error) {
                    if (error) {
                        services_.alert(QStringLiteral("Account deletion failed"), accountErrorText(error));
                        setDangerButtonsEnabled(true);
                        return;
                    }
                    performLocalForgetEverything(priorInstallId);
                });
}

void SettingsPanelView::performLocalForgetEverything(const QString& priorInstallId) {
    setDangerButtonsEnabled(false);
    std::shared_ptr<DataWipe> sequence = (wipe(), services_.wipe);
    auto outcome = std::make_shared<DataWipe::ForgetOutcome>();
    runOnWorker([sequence, priorInstallId, outcome] { *outcome = sequence->forgetLocal(priorInstallId); },
                [this, outcome](std::exception_ptr error) {
                    if (error) {
                        Logger::log(QStringLiteral("settings: forget stopped: ") + errorText(error));
                        outcome->failures
                            << QStringLiteral("the rest of the local data (") + errorText(error) + u')';
                    }
                    const auto [title, body] = forgetSummary(outcome->failures, outcome->reopenFailed);
                    services_.alert(title, body);
                    setDangerButtonsEnabled(true);
                });
}

std::pair<QString, QString> SettingsPanelView::clearDataSummary(const QStringList& failures) {
    if (failures.isEmpty())
        return {L10n::text("settings.clearData.done.title", "Data cleared.",
                           "Alert title \u2014 clear-data finished"),
                L10n::text("settings.clearData.done.body",
                           "Your captured prompts and analyses are gone. Your account and settings are "
                           "unchanged.",
                           "Alert body \u2014 clear-data finished")};
    return {QStringLiteral("Not everything could be removed."),
            QStringLiteral("What could be removed is gone; Clear data tries the rest again. Your account "
                           "and settings are unchanged.\n\n") +
                leftoversText(failures)};
}

std::pair<QString, QString> SettingsPanelView::forgetSummary(const QStringList& failures,
                                                             const std::optional<QString>& reopenFailed) {
    if (reopenFailed) {
        // Whatever was removed, capture cannot store a prompt until the store opens again.
        QString body = (failures.isEmpty() ? QStringLiteral("Your local data was removed, but ")
                                           : QStringLiteral("What could be removed is gone, but ")) +
                       QStringLiteral("Pondrel could not open a new history (") + *reopenFailed +
                       QStringLiteral("), so new prompts are not being saved. Quit and reopen Pondrel to "
                                      "try again.");
        if (!failures.isEmpty())
            body += QStringLiteral("\n\n") + leftoversText(failures);
        return {QStringLiteral("Forget everything did not finish."), body};
    }
    if (failures.isEmpty())
        return {L10n::text("settings.forget.done.title", "All data cleared.",
                           "Alert title \u2014 forget-everything finished"),
                QString()};
    return {QStringLiteral("Not everything could be removed."),
            QStringLiteral("What could be removed is gone.\n\n") + leftoversText(failures)};
}

std::pair<QString, QString> SettingsPanelView::uninstallSummary(const QStringList& failures,
                                                                const std::optional<QString>& programFolder) {
    QString body =
        programFolder ? QStringLiteral("One step left: delete the Pondrel program in %1.").arg(*programFolder)
                      : QStringLiteral("Pondrel is removed from this computer.");
    body += QStringLiteral("\nIf you turned on accessibility only for Pondrel, you can turn it off in "
                           "Accessibility Settings.");
    if (failures.isEmpty())
        return {L10n::text("settings.uninstall.done.title", "Data wiped.", "Final uninstall alert title"),
                body};
    body += QStringLiteral("\n\n") + leftoversText(failures);
    return {QStringLiteral("Not everything could be removed."), body};
}

void SettingsPanelView::performUninstall() {
    setDangerButtonsEnabled(false);
    // Capture and the schedulers stop before anything goes, so nothing writes into what is removed.
    if (services_.stopRuntimeForUninstall)
        services_.stopRuntimeForUninstall();
    std::shared_ptr<DataWipe> sequence = (wipe(), services_.wipe);
    DataWipe::UninstallSteps steps{services_.removeDesktopFiles, QCoreApplication::applicationFilePath()};
    auto outcome = std::make_shared<DataWipe::UninstallOutcome>();
    runOnWorker([sequence, steps, outcome] { *outcome = sequence->uninstall(steps); },
                [this, outcome](std::exception_ptr) {
                    const auto [title, body] = uninstallSummary(outcome->failures, outcome->programFolder);
                    const int choice = services_.choose(
                        title, body,
                        {L10n::text("settings.uninstall.openAX", "Open Accessibility Settings",
                                    "Final uninstall alert primary button \u2014 deep-link to AX prefs"),
                         L10n::text("settings.uninstall.quit", "Quit",
                                    "Final uninstall alert secondary button \u2014 terminate the app")});
                    if (choice == 0)
                        services_.openURL(QUrl(Workspace::accessibilitySettingsURL));
                    if (services_.quitAfterUninstall)
                        services_.quitAfterUninstall();
                    else if (services_.quit)
                        services_.quit();
                });
}
