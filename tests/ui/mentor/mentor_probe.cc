// mentor_probe: Pondrel's mentor on the test desktop, on xcb, as the shell wires it (LiveMentor: the
// coordinator, the floating panel, the real hot key, write-back, workspace, clipboard and input
// monitor), signed in to a fake scoring service of its own (MentorServices.h). The AI apps it may
// read: the built-in list, plus --allow BUNDLE.
// Prints "ready <pid> <log file>", then reads commands on stdin, one a line, and answers one line each:
//   where        -> "panel <visible 0|1> <state> x y w h" (the window, Qt global coordinates)
//   chip KEY     -> "rect x y w h" of that lens chip;  text -> of the rewrite text;  accept -> of
//                   "Use this rewrite"
//   value        -> "value <percent-encoded text of the rewrite view>"
//   keyboard     -> "keyboard 0|1" (the panel holds the keyboard)
//   compositing  -> "compositing 0|1" (the window was shown with smooth corners)
//   blocked      -> "shown": the blocked notice without an anchor (the top-right corner)
//   quit
// and, as they happen, "state <loading|rewrite|failed|blocked|noText|hidden>" and "dismissed".
#include "MentorServices.h"
#include "core/Logger.h"
#include "shell/LiveMentor.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/mentor/FloatingMentorPanel.h"
#include "ui/mentor/MentorBlockedView.h"
#include "ui/mentor/MentorFailedView.h"
#include "ui/mentor/MentorLensChip.h"
#include "ui/mentor/MentorLoadingView.h"
#include "ui/mentor/MentorNoTextView.h"
#include "ui/mentor/MentorRewriteView.h"
#include "ui/mentor/MentorWindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString rect(const QWidget* widget) {
    if (!widget)
        return QStringLiteral("rect 0 0 0 0");
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return QStringLiteral("rect %1 %2 %3 %4")
        .arg(at.x())
        .arg(at.y())
        .arg(widget->width())
        .arg(widget->height());
}

QString kind(QWidget* view) {
    if (qobject_cast<MentorLoadingView*>(view))
        return QStringLiteral("loading");
    if (qobject_cast<MentorRewriteView*>(view))
        return QStringLiteral("rewrite");
    if (qobject_cast<MentorFailedView*>(view))
        return QStringLiteral("failed");
    if (qobject_cast<MentorBlockedView*>(view))
        return QStringLiteral("blocked");
    if (qobject_cast<MentorNoTextView*>(view))
        return QStringLiteral("noText");
    return QStringLiteral("none");
}

// No capture engine: the mentor reads the focused field itself.
struct NoEngine final : Runtime::CaptureEngine {
    void stop() override {}
    void clearWidgetCallbacks() override {}
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("mentor_probe"));
    AppAppearance::startObserving();
    QStringList allowed;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--allow"))
            allowed << args[++i];

    MentorServices services(allowed);
    NoEngine engine;
    auto mentor = std::make_unique<LiveMentor>(engine, services.coordinator());
    FloatingMentorPanel& panel = mentor->panel();
    const std::function<void()> coordinatorDismiss = panel.onDismiss;
    panel.onDismiss = [coordinatorDismiss] {
        say(QStringLiteral("dismissed"));
        if (coordinatorDismiss)
            coordinatorDismiss();
    };

    QString shown = QStringLiteral("hidden");
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString now = panel.isVisible() ? kind(panel.current()) : QStringLiteral("hidden");
        if (now != shown)
            say(QStringLiteral("state ") + now);
        shown = now;
    });
    watch.start(5);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            const QString argument = line.section(QLatin1Char(' '), 1);
            auto* rewrite = qobject_cast<MentorRewriteView*>(panel.current());
            if (command == QLatin1String("where")) {
                const QRect g = panel.window()->geometry();
                say(QStringLiteral("panel %1 %2 %3 %4 %5 %6")
                        .arg(int(panel.isVisible()))
                        .arg(kind(panel.current()))
                        .arg(g.x())
                        .arg(g.y())
                        .arg(g.width())
                        .arg(g.height()));
            } else if (command == QLatin1String("chip")) {
                QWidget* found = nullptr;
                if (rewrite)
                    for (MentorLensChip* chip : rewrite->chips())
                        if (chip->dimension() == argument)
                            found = chip;
                say(rect(found));
            } else if (command == QLatin1String("text")) {
                say(rect(rewrite ? rewrite->rewriteTextView()->viewport() : nullptr));
            } else if (command == QLatin1String("accept")) {
                say(rect(rewrite ? rewrite->acceptButton() : nullptr));
            } else if (command == QLatin1String("value")) {
                const QString text = rewrite ? rewrite->rewriteTextView()->toPlainText() : QString();
                say(QStringLiteral("value ") + QString::fromLatin1(QUrl::toPercentEncoding(text)));
            } else if (command == QLatin1String("keyboard")) {
                say(QStringLiteral("keyboard %1").arg(int(panel.holdsKeyboard())));
            } else if (command == QLatin1String("compositing")) {
                say(QStringLiteral("compositing %1").arg(int(panel.window()->isCompositing())));
            } else if (command == QLatin1String("blocked")) {
                panel.show(MentorPanel::State::blocked(), std::nullopt);
                say(QStringLiteral("shown"));
            } else if (command == QLatin1String("quit")) {
                app.quit();
            }
        }
    });
    say(QStringLiteral("ready %1 %2").arg(getpid()).arg(Logger::fileURL()));
    const int status = app.exec();
    mentor->stop();
    mentor.reset();
    return status;
}
