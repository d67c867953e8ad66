// mainwindow_probe <preferences file>: the main window on a real X server for the desktop tests,
// signed in, its frame kept in the preferences file given. Prints "ready", then reads commands on
// stdin, one a line, and answers each:
//   show              -> "shown <window id> <active 0|1> <x> <y> <width> <height>" once the window is
//                        active (or after 3 s)
//   frame x y w h     -> sets the window's geometry; "framed <x> <y> <width> <height>" once it settled
//   close             -> closes the window (as its close button does); "closed <visible 0|1>"
// Ends when stdin closes.
#include "Platform/foundation/UserDefaults.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/CloseOnCommandWWindow.h"
#include "ui/mainwindow/MainWindowController.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString rect(const QRect& r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Runs the event loop until `done` holds or the time is up.
void waitFor(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: mainwindow_probe <preferences file>\n");
        return 2;
    }
    AppAppearance::startObserving();
    UserDefaults defaults(QString::fromLocal8Bit(argv[1]));
    MainWindowController::Dependencies d;
    d.defaults = &defaults;
    d.bundleIdentifier = [] { return std::optional<QString>(QStringLiteral("com.quorrin.velmorith")); };
    d.track = [](const QString&) {};
    MainWindowController controller(d);
    controller.setAccount([] { return true; }, [] { return std::optional<AuthUser>(); });
    CloseOnCommandWWindow* window = controller.window();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        buffer[n] = 0;
        for (const QString& line : QString::fromLocal8Bit(buffer).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList words = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            if (words[0] == QLatin1String("show")) {
                controller.show(MainWindowSection::log);
                waitFor([&] { return window->isActiveWindow(); }, 3000);
                QApplication::processEvents();
                say(QStringLiteral("shown %1 %2 ").arg(window->winId()).arg(window->isActiveWindow() ? 1 : 0) +
                    rect(window->geometry()));
            } else if (words[0] == QLatin1String("frame") && words.size() == 5) {
                const QRect wanted(words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt());
                window->setGeometry(wanted);
                waitFor([&] { return window->geometry().size() == wanted.size(); }, 3000);
                // Let the window manager's answer and the frame saver's wait pass.
                QTimer::singleShot(600, [] {});
                waitFor([] { return false; }, 600);
                say(QStringLiteral("framed ") + rect(window->geometry()));
            } else if (words[0] == QLatin1String("close")) {
                window->close();
                QApplication::processEvents();
                say(QStringLiteral("closed %1").arg(window->isVisible() ? 1 : 0));
            }
        }
    });
    say(QStringLiteral("ready"));
    return app.exec();
}
