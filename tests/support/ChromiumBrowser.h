#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/LoopbackServer.h"

#include <sys/types.h>

// Chromium on the test desktop, in a profile of its own, showing a page of the tests' loopback server
// under a chat site's host name. Its output goes nowhere; it runs without the sanitizers' preload.
class ChromiumBrowser {
public:
    struct Options {
        QStringList hosts{QStringLiteral("claude.ai")}; // all resolved to the server; the first is opened
        bool rendererAccessibility = true;
        bool disableQuic = true;
        bool disableNotifications = true;
        bool windowAtOrigin = true; // else the window manager places it
        QStringList extraArguments;
    };

    ChromiumBrowser() = default;
    ~ChromiumBrowser() { stop(); }
    ChromiumBrowser(const ChromiumBrowser&) = delete;
    ChromiumBrowser& operator=(const ChromiumBrowser&) = delete;

    // `html` as the server's answer to GET /.
    static void servePage(LoopbackServer& server, const QByteArray& html);

    // Starts Chromium on the server at `port`; answers whether it started (within 10 s).
    bool start(int port, const Options& options);
    bool start(int port) { return start(port, Options()); }
    // Asks it to quit, kills it after 5 s.
    void stop();

    pid_t pid() const { return pid_t(process_.processId()); }
    bool running() const { return process_.state() == QProcess::Running; }
    QProcess& process() { return process_; }

private:
    QTemporaryDir profile_;
    QProcess process_;
};

// A page served on loopback and Chromium showing it.
struct ChromiumPage {
    explicit ChromiumPage(const QByteArray& html, const ChromiumBrowser::Options& options = {}) {
        ChromiumBrowser::servePage(server, html);
        browser.start(server.port(), options);
    }

    LoopbackServer server;
    ChromiumBrowser browser;
};
