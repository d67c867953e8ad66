#pragma once

#include "ShellRoutes.h"

#include <QAction>
#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class Config;

// The application's menu: About, Check for Updates, Settings and Quit, then the View, Actions and
// Help menus. On this desktop it belongs to the tray item (there is no global menu bar), so it has
// no Edit, Window or Hide items: those act on a frontmost application, which a tray item never is.
class AppMenu : public QObject {
public:
    struct Actions {
        ShellRoutes routes;
        std::function<void()> checkForUpdates; // the updater's own check, with its interface
        std::function<void()> quit;            // the quit request
        std::function<void()> showAbout;       // the standard about box when empty
        // Help's support tools; empty: the diagnostics report on the clipboard, the allowlist file.
        std::function<void()> copyDiagnostics;
        std::function<void()> editAllowlist;
    };

    static inline const QString rewriteToolTip = QStringLiteral(
        "Press this chord inside any AI chat app you\u2019ve allowlisted to rewrite your prompt.");

    AppMenu(Actions actions, const Config* config = nullptr, QObject* parent = nullptr);
    ~AppMenu() override;

    // Builds the menu, once; a second call builds nothing.
    void installAppMainMenu();
    bool didInstallMainMenu() const { return menu_ != nullptr; }
    QMenu* menu() const { return menu_.get(); }
    QAction* rewriteMenuItem() const { return rewriteMenuItem_; }

    // A chord's menu look: its key equivalent when the key is a letter or digit, otherwise the title
    // with the chord in brackets after two spaces.
    struct ChordItem {
        QString title;
        std::optional<QKeySequence> shortcut;
    };
    static ChordItem chordItem(const QString& title, quint32 keyCode, quint32 carbonModifiers);

private:
    void applyChord(QAction* item, const QString& title, quint32 keyCode, quint32 carbonModifiers);
    void applyMentorChord();
    void openSection(QAction* item);

    Actions actions_;
    const Config& config_;
    std::unique_ptr<QMenu> menu_;
    QPointer<QAction> rewriteMenuItem_;
    std::optional<quint64> mentorHotkeyMenuObserver_;
};
