#include "AppMenu.h"

#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/input/Pasteboard.h"
#include "Platform/workspace/Workspace.h"
#include "services/AuthManager.h"
#include "store/Database.h"
#include "ui/panels/DiagnosticsReport.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "core/Logger.h"
#include "Updater.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>

namespace {

// Option-Command-M and Command-Shift-M, shown when no chord is stored.
constexpr quint32 defaultKeyCode = 46;
constexpr quint32 popoverDefaultModifiers = HotkeyManager::carbonCommand | HotkeyManager::carbonOption;
constexpr quint32 mentorDefaultModifiers = HotkeyManager::carbonCommand | HotkeyManager::carbonShift;

QKeySequence keySequence(const HotkeyManager::MenuEquivalent& equivalent) {
    int modifiers = 0;
    // Command is this desktop's Ctrl, Option its Alt, Control its Meta.
    if (equivalent.modifiers & HotkeyManager::eventCommand)
        modifiers |= Qt::CTRL;
    if (equivalent.modifiers & HotkeyManager::eventOption)
        modifiers |= Qt::ALT;
    if (equivalent.modifiers & HotkeyManager::eventShift)
        modifiers |= Qt::SHIFT;
    if (equivalent.modifiers & HotkeyManager::eventControl)
        modifiers |= Qt::META;
    const QChar key = equivalent.key.isEmpty() ? QChar() : equivalent.key.front();
    int code = 0;
    if (key >= QLatin1Char('a') && key <= QLatin1Char('z'))
        code = Qt::Key_A + (key.unicode() - 'a');
    else if (key >= QLatin1Char('0') && key <= QLatin1Char('9'))
        code = Qt::Key_0 + (key.unicode() - '0');
    return QKeySequence(code | modifiers);
}

} // namespace

AppMenu::AppMenu(Actions actions, const Config* config, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), config_(config ? *config : Config::shared()) {}

AppMenu::~AppMenu() {
    if (mentorHotkeyMenuObserver_)
        NotificationCenter::shared().removeObserver(*mentorHotkeyMenuObserver_);
}

AppMenu::ChordItem AppMenu::chordItem(const QString& title, quint32 keyCode, quint32 carbonModifiers) {
    if (const auto equivalent = HotkeyManager::menuEquivalent(keyCode, carbonModifiers))
        return {title, keySequence(*equivalent)};
    return {title + QStringLiteral("  (") + HotkeyManager::displayString(keyCode, carbonModifiers) + u')',
            std::nullopt};
}

void AppMenu::applyChord(QAction* item, const QString& title, quint32 keyCode, quint32 carbonModifiers) {
    const ChordItem look = chordItem(title, keyCode, carbonModifiers);
    item->setText(look.title);
    item->setShortcut(look.shortcut.value_or(QKeySequence()));
}

void AppMenu::applyMentorChord() {
    if (!rewriteMenuItem_)
        return;
    const Config::Hotkey chord =
        config_.mentorHotkey().value_or(Config::Hotkey{defaultKeyCode, mentorDefaultModifiers});
    applyChord(rewriteMenuItem_, QStringLiteral("Rewrite Selection"), chord.keyCode, chord.modifierFlags);
}

void AppMenu::openSection(QAction* item) {
    bool ok = false;
    const int raw = item->data().toInt(&ok);
    const std::optional<ShellRoutes::Section> section = ok ? ShellRoutes::section(raw) : std::nullopt;
    if (!section)
        return;
    actions_.routes.activate();
    actions_.routes.show(*section);
}

void AppMenu::installAppMainMenu() {
    if (menu_)
        return;
    menu_ = std::make_unique<QMenu>();
    menu_->setToolTipsVisible(true);
    QMenu& menu = *menu_;

    menu.addAction(QStringLiteral("About Pondrel"), this, [this] {
        if (actions_.showAbout) {
            actions_.showAbout();
            return;
        }
        QMessageBox::about(nullptr, QStringLiteral("About Pondrel"),
                           QStringLiteral("Pondrel ") + Updater::currentVersionDisplay());
    });
    menu.addAction(QStringLiteral("Check for Updates\u2026"), this, [this] {
        if (actions_.checkForUpdates)
            actions_.checkForUpdates();
    });
    menu.addSeparator();
    QAction* settings = menu.addAction(QStringLiteral("Settings\u2026"), this, [this] {
        Logger::log(QStringLiteral("status menu: Pondrel Settings selected"));
        actions_.routes.activate();
        actions_.routes.show(ShellRoutes::Section::settings);
    });
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu.addSeparator();

    QMenu* view = menu.addMenu(QStringLiteral("View"));
    for (const ShellRoutes::Section section :
         {ShellRoutes::Section::log, ShellRoutes::Section::rewrites, ShellRoutes::Section::dailyRecap,
          ShellRoutes::Section::weekly, ShellRoutes::Section::thinkingLab, ShellRoutes::Section::measures}) {
        QAction* item = view->addAction(MainWindowSections::title(section));
        item->setData(static_cast<int>(section));
        connect(item, &QAction::triggered, this, [this, item] { openSection(item); });
    }
    view->addSeparator();
    view->addAction(QStringLiteral("Expand Today\u2019s Wall"), this, [this] {
        actions_.routes.activate();
        if (actions_.routes.openPopoverExpandWindow)
            actions_.routes.openPopoverExpandWindow();
    });

    QMenu* actionsMenu = menu.addMenu(QStringLiteral("Actions"));
    QAction* show = actionsMenu->addAction(QString(), this, [this] {
        if (actions_.routes.showPopoverSummoned)
            actions_.routes.showPopoverSummoned(QStringLiteral("app_menu"));
    });
    const Config::Hotkey popover =
        config_.globalHotkey().value_or(Config::Hotkey{defaultKeyCode, popoverDefaultModifiers});
    applyChord(show, QStringLiteral("Show Pondrel"), popover.keyCode, popover.modifierFlags);
    // The item only shows the mentor's chord; the hot key itself does the rewriting.
    rewriteMenuItem_ = actionsMenu->addAction(QString());
    rewriteMenuItem_->setToolTip(rewriteToolTip);
    applyMentorChord();
    if (!mentorHotkeyMenuObserver_)
        mentorHotkeyMenuObserver_ = NotificationCenter::shared().addObserver(
            HotkeyManager::mentorHotkeyConfigDidChange, [this](const Notification&) { applyMentorChord(); });

    QMenu* help = menu.addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("Send Feedback"), this, [this] {
        actions_.routes.activate();
        actions_.routes.show(ShellRoutes::Section::feedback);
    });
    help->addAction(QStringLiteral("Acknowledgements"), this, [this] {
        if (actions_.routes.openAcknowledgements)
            actions_.routes.openAcknowledgements();
    });
    help->addSeparator();
    help->addAction(QStringLiteral("Copy Diagnostics"), this, [this] {
        if (actions_.copyDiagnostics) {
            actions_.copyDiagnostics();
            return;
        }
        DiagnosticsReport::copy(Pasteboard::shared(),
                                DiagnosticsReport::gather(Database::shared(), config_,
                                                          UserDefaults::standard(),
                                                          AuthManager::shared().isSignedIn()),
                                DiagnosticsReport::readLog());
    });
    help->addAction(QStringLiteral("Edit Allowlist\u2026"), this, [this] {
        if (actions_.editAllowlist) {
            actions_.editAllowlist();
            return;
        }
        DiagnosticsReport::editAllowlist(
            [] { Config::shared().reloadFromDisk(); },
            [](const QString& path) { return Workspace::current()->openFile(path); });
    });

    menu.addSeparator();
    QAction* quit = menu.addAction(QStringLiteral("Quit Pondrel"), this, [this] {
        Logger::log(QStringLiteral("status menu: Quit Pondrel selected"));
        if (actions_.quit)
            actions_.quit();
    });
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}
