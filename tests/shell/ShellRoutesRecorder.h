#pragma once

#include "shell/ShellRoutes.h"

#include <QStringList>

// Routes that write down where each request ended, in order, for the URL, tap and menu tests.
struct ShellRoutesRecorder {
    QStringList events;
    bool popoverExists = true;
    bool windowsVisible = false;

    static QString name(ShellRoutes::Section section) {
        static const char* names[] = {"log",         "rewrites", "dailyRecap", "weekly",
                                      "thinkingLab", "measures", "settings",   "feedback"};
        return QString::fromLatin1(names[static_cast<int>(section)]);
    }

    ShellRoutes routes() {
        ShellRoutes r;
        r.activateApplication = [this] { events.append("activate"); };
        r.showMainWindow = [this](ShellRoutes::Section section) { events.append("show " + name(section)); };
        r.wireWindowRecapHandlers = [this] { events.append("wire recap handlers"); };
        r.hasVisibleWindows = [this] { return windowsVisible; };
        r.showPopoverSummoned = [this](const QString& source) {
            if (popoverExists)
                events.append("popover summoned " + source);
        };
        // The delegate's: it waits for the popover where there is none yet.
        r.openPopover = [this](const QString& source) { events.append("popover opened " + source); };
        r.clearPopoverRecapPending = [this] {
            if (popoverExists)
                events.append("popover recap cleared");
        };
        r.openPopoverExpandWindow = [this] {
            if (popoverExists)
                events.append("popover expand");
        };
        r.openAcknowledgements = [this] { events.append("acknowledgements"); };
        return r;
    }
};
