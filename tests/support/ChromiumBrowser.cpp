#include "support/ChromiumBrowser.h"

#include "support/LoopbackServer.h"

#include <QProcessEnvironment>

#include <unistd.h>

void ChromiumBrowser::servePage(LoopbackServer& server, const QByteArray& html) {
    auto reply = LoopbackServer::Reply::text(200, html);
    reply.contentType = "text/html; charset=utf-8";
    server.route("GET", QStringLiteral("/"), reply);
}

bool ChromiumBrowser::start(int port, const Options& options) {
    QStringList arguments;
    if (options.rendererAccessibility)
        arguments << QStringLiteral("--force-renderer-accessibility");
    arguments << QStringLiteral("--disable-gpu") << QStringLiteral("--no-first-run")
              << QStringLiteral("--disable-background-networking") << QStringLiteral("--disable-component-update")
              << QStringLiteral("--disable-sync");
    if (options.disableQuic)
        arguments << QStringLiteral("--disable-quic");
    arguments << QStringLiteral("--password-store=basic");
    if (options.disableNotifications)
        arguments << QStringLiteral("--disable-notifications");
    arguments << QStringLiteral("--user-data-dir=") + profile_.path();
    if (options.windowAtOrigin)
        arguments << QStringLiteral("--window-position=0,0");
    arguments << QStringLiteral("--window-size=1000,800");
    QStringList rules;
    for (const QString& host : options.hosts)
        rules << QStringLiteral("MAP %1 127.0.0.1:%2").arg(host).arg(port);
    arguments << QStringLiteral("--host-resolver-rules=") + rules.join(QStringLiteral(", "));
    // Chromium refuses to run as root inside its sandbox.
    if (geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox") << QStringLiteral("--test-type");
    arguments << options.extraArguments;
    arguments << QStringLiteral("http://%1/").arg(options.hosts.value(0));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_PRELOAD"));
    process_.setProcessEnvironment(env);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QStringLiteral("chromium"), arguments);
    return process_.waitForStarted(10000);
}

void ChromiumBrowser::stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}
