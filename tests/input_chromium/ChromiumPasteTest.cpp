#include "input/XDesktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Reads the probe's lines until one starts with `until`, or `ms` pass.
QStringList readUntil(QProcess& process, const QString& until, int ms) {
    QStringList lines;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        while (process.canReadLine()) {
            lines.append(QString::fromUtf8(process.readLine()).trimmed());
            if (lines.back().startsWith(until))
                return lines;
        }
        process.waitForReadyRead(50);
    }
    return lines;
}

QStringList probeLines(const QStringList& args, const QString& until, int ms, QProcess& process) {
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(INPUT_PROBE_PATH, args);
    return readUntil(process, until, ms);
}

// The title Chromium's page sets mirrors what its text area holds.
TEST(ChromiumPaste, TheRewriteLandsInTheWebPageAndTheClipboardComesBack) {
    XDesktop desktop;
    REQUIRE_X(desktop);
    REQUIRE_PROGRAMS(QStringLiteral("chromium"));
    const QString chromium = QStandardPaths::findExecutable("chromium");
    QTemporaryDir dir;
    QFile page(dir.filePath("page.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>paste-target</title></head><body style='margin:0'>"
               "<textarea autofocus style='width:100%;height:500px' "
               "oninput=\"document.title='v:'+this.value\"></textarea></body></html>");
    page.close();

    QProcess owner;
    ASSERT_TRUE(probeLines({"own", "before", "<i>before</i>"}, "owned", 5000, owner).contains("owned"));

    QProcess browser;
    browser.setStandardOutputFile(QProcess::nullDevice());
    browser.setStandardErrorFile(QProcess::nullDevice());
    browser.start(chromium, {"--no-sandbox", "--test-type", "--disable-gpu", "--no-first-run",
                             "--disable-background-networking", "--disable-component-update", "--disable-sync",
                             "--password-store=basic", "--user-data-dir=" + dir.filePath("profile"),
                             "--window-position=0,0", "--window-size=800,600",
                             "--app=file://" + page.fileName()});
    int x = 0, y = 0, w = 0, h = 0;
    const bool shown = waitUntil([&] { return desktop.findWindow("paste-target", x, y, w, h); }, 20000);
    if (!shown) {
        browser.kill();
        browser.waitForFinished();
        FAIL() << "Chromium showed no page";
    }
    // Click into the text area: focus follows the pointer without a window manager.
    desktop.moveTo(x + 100, y + 100);
    desktop.button(1, true);
    desktop.button(1, false);
    settle(300);

    QProcess paste;
    auto lines = probeLines({"paste", "rewrite"}, "posted:", 5000, paste);
    EXPECT_TRUE(lines.contains("posted:true"));
    EXPECT_TRUE(waitUntil([&] { return desktop.findWindow("v:rewrite", x, y, w, h); }, 5000))
        << "window names now: " << [&] {
               QStringList names;
               for (const auto& n : desktop.windowNames())
                   if (!n.isEmpty())
                       names << n;
               return names.join(" | ").toStdString();
           }();
    EXPECT_TRUE(readUntil(paste, "restored", 4000).contains("restored"));
    QProcess reader;
    auto contents = probeLines({"read"}, "html:", 5000, reader);
    EXPECT_TRUE(contents.contains("text:before")) << contents.join(" | ").toStdString();
    EXPECT_TRUE(std::any_of(contents.begin(), contents.end(), [](const QString& l) { return l.contains("<i>before</i>"); }))
        << contents.join(" | ").toStdString();

    for (QProcess* p : {&paste, &owner, &browser}) {
        p->kill();
        p->waitForFinished(5000);
    }
}

} // namespace
