#pragma once

#include "ui/mainwindow/MainWindowSection.h"

#include <QString>

#include <functional>
#include <optional>

// Where the requests from outside the application's windows end: the main window on a section, the
// menu-bar popover and its expanded wall, the acknowledgements window. The delegate fills these in;
// an empty one (its window does not exist in this build yet) does nothing, and the popover's do
// nothing while there is no popover controller.
struct ShellRoutes {
    // The main window's sections, by the raw values the menu keeps on its items.
    using Section = MainWindowSection;
    static std::optional<Section> section(int rawValue) { return MainWindowSections::fromRawValue(rawValue); }

    // Brings Pondrel in front of the other applications (its main window, when it is on screen).
    std::function<void()> activateApplication;
    // Brings the main window forward on a section (without an account it asks for sign-in instead).
    std::function<void(Section)> showMainWindow;
    std::function<void()> wireWindowRecapHandlers;
    std::function<bool()> hasVisibleWindows;
    std::function<void(const QString& source)> showPopoverSummoned;
    // The "open" link: the popover, once the capture runtime has made it (a link that starts
    // Pondrel comes before); a signed-out user gets the sign-in window instead.
    std::function<void(const QString& source)> openPopover;
    // The popover's recap mark cleared and its icon redrawn.
    std::function<void()> clearPopoverRecapPending;
    std::function<void()> openPopoverExpandWindow;
    std::function<void()> openAcknowledgements;
    // Runs `then` once it is known whether a user is signed in: the launch reads the account in the
    // background (it waits for the keyring), and until then the main window would take everyone for
    // signed out. `what` names the request in the log line that says it waits. Empty: at once.
    std::function<void(const QString& what, std::function<void()> then)> whenSignInKnown;

    void activate() const {
        if (activateApplication)
            activateApplication();
    }
    void afterSignInKnown(const QString& what, std::function<void()> then) const {
        if (whenSignInKnown)
            whenSignInKnown(what, std::move(then));
        else
            then();
    }
    void show(Section target) const {
        afterSignInKnown(QStringLiteral("the main window (") + MainWindowSections::name(target) + u')',
                         [show = showMainWindow, target] {
                             if (show)
                                 show(target);
                         });
    }
    // A recap link or a recap notification: the main window on that recap, the popover's mark gone.
    void showRecap(Section target) const {
        afterSignInKnown(QStringLiteral("the main window (") + MainWindowSections::name(target) + u')',
                         [wire = wireWindowRecapHandlers, show = showMainWindow,
                          clear = clearPopoverRecapPending, target] {
                             if (wire)
                                 wire();
                             if (show)
                                 show(target);
                             if (clear)
                                 clear();
                         });
    }
};
