#include "ShellRoutesRecorder.h"

#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "core/Logger.h"
#include "shell/AppMenu.h"
#include "support/TempRoot.h"

#include <QFile>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

QStringList titles(const QMenu& menu) {
    QStringList out;
    for (const QAction* action : menu.actions())
        out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

QMenu* submenu(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

QAction* item(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

class AppMenuTest : public ::testing::Test {
protected:
    AppMenu& menu() {
        if (!menu_) {
            menu_ = std::make_unique<AppMenu>(
                AppMenu::Actions{recorder.routes(), [this] { recorder.events.append("check for updates"); },
                                 [this] { recorder.events.append("quit"); },
                                 [this] { recorder.events.append("about"); },
                                 [this] { recorder.events.append("copy diagnostics"); },
                                 [this] { recorder.events.append("edit allowlist"); }},
                &config);
            menu_->installAppMainMenu();
        }
        return *menu_;
    }

    TempRoot root;
    Config config{Config::Values::compiledDefaults()};
    ShellRoutesRecorder recorder;
    std::unique_ptr<AppMenu> menu_;
};

TEST_F(AppMenuTest, TheMenuHoldsTheApplicationViewActionsAndHelpItemsOnce) {
    QMenu* built = menu().menu();
    ASSERT_NE(built, nullptr);
    menu().installAppMainMenu(); // builds nothing
    EXPECT_EQ(menu().menu(), built);

    EXPECT_EQ(titles(*built), (QStringList{"About Pondrel", "Check for Updates…", "-", "Settings…", "-",
                                           "View", "Actions", "Help", "-", "Quit Pondrel"}));
    EXPECT_EQ(titles(*submenu(*built, "View")),
              (QStringList{"Prompts", "Rewrites", "Today", "This week", "Thinking Lab", "Measures", "-",
                           "Expand Today’s Wall"}));
    EXPECT_EQ(titles(*submenu(*built, "Actions")), (QStringList{"Show Pondrel", "Rewrite Selection"}));
    EXPECT_EQ(titles(*submenu(*built, "Help")),
              (QStringList{"Send Feedback", "Acknowledgements", "-", "Copy Diagnostics", "Edit Allowlist…"}));

    // The default chords as key equivalents: Option-Command-M and Command-Shift-M.
    EXPECT_EQ(item(*submenu(*built, "Actions"), "Show Pondrel")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    EXPECT_EQ(menu().rewriteMenuItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    EXPECT_EQ(menu().rewriteMenuItem()->toolTip(), AppMenu::rewriteToolTip);
    EXPECT_EQ(item(*built, "Settings…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(item(*built, "Quit Pondrel")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST_F(AppMenuTest, EachItemEndsWhereItsActionSays) {
    QMenu& built = *menu().menu();
    struct Row {
        QMenu* menu;
        const char* title;
        QStringList events;
    } rows[] = {
        {&built, "About Pondrel", {"about"}},
        {&built, "Check for Updates…", {"check for updates"}},
        {&built, "Settings…", {"activate", "show settings"}},
        {&built, "Quit Pondrel", {"quit"}},
        {submenu(built, "View"), "Prompts", {"activate", "show log"}},
        {submenu(built, "View"), "Thinking Lab", {"activate", "show thinkingLab"}},
        {submenu(built, "View"), "Measures", {"activate", "show measures"}},
        {submenu(built, "View"), "Expand Today’s Wall", {"activate", "popover expand"}},
        {submenu(built, "Actions"), "Show Pondrel", {"popover summoned app_menu"}},
        {submenu(built, "Actions"), "Rewrite Selection", {}},
        {submenu(built, "Help"), "Send Feedback", {"activate", "show feedback"}},
        {submenu(built, "Help"), "Acknowledgements", {"acknowledgements"}},
        {submenu(built, "Help"), "Copy Diagnostics", {"copy diagnostics"}},
        {submenu(built, "Help"), "Edit Allowlist…", {"edit allowlist"}},
    };
    for (const Row& row : rows) {
        recorder.events.clear();
        item(*row.menu, row.title)->trigger();
        EXPECT_EQ(recorder.events, row.events) << row.title;
    }
    // The tray's settings and quit items say so in the log first.
    QFile log(Logger::fileURL());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(log.readAll());
    EXPECT_EQ(logText.count("status menu: Pondrel Settings selected"), 1);
    EXPECT_EQ(logText.count("status menu: Quit Pondrel selected"), 1);

    // A section item whose raw value is no section does nothing.
    recorder.events.clear();
    QAction* prompts = item(*submenu(built, "View"), "Prompts");
    prompts->setData(9);
    prompts->trigger();
    EXPECT_TRUE(recorder.events.isEmpty());
}

TEST_F(AppMenuTest, ChordsWithoutAKeyEquivalentAreSpelledOutAndAChangedMentorChordIsShownAtOnce) {
    // F5 (macOS key code 96) cannot be a key equivalent.
    const AppMenu::ChordItem f5 = AppMenu::chordItem("Show Pondrel", 96, HotkeyManager::carbonCommand);
    EXPECT_FALSE(f5.shortcut);
    EXPECT_EQ(f5.title,
              "Show Pondrel  (" + HotkeyManager::displayString(96, HotkeyManager::carbonCommand) + ")");

    UserDefaults::standard().set("hotkey.keyCode", 96);
    UserDefaults::standard().set("hotkey.modifierFlags", int(HotkeyManager::carbonCommand));
    menu();
    EXPECT_EQ(titles(*submenu(*menu().menu(), "Actions")).first(), f5.title);

    UserDefaults::standard().set("mentorHotkey.keyCode", 15); // R
    UserDefaults::standard().set("mentorHotkey.modifierFlags",
                                 int(HotkeyManager::carbonCommand | HotkeyManager::carbonOption));
    NotificationCenter::shared().post(HotkeyManager::mentorHotkeyConfigDidChange);
    EXPECT_EQ(menu().rewriteMenuItem()->text(), "Rewrite Selection");
    EXPECT_EQ(menu().rewriteMenuItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    EXPECT_EQ(menu().rewriteMenuItem()->toolTip(), AppMenu::rewriteToolTip);
}

} // namespace
