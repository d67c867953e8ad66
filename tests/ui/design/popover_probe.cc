// popover_probe: popovers on a real X server for the desktop tests. Prints "ready <host button>" once
// its window shows; then reads commands on stdin, one a line, and prints what happens:
//   alone          a Popover below the host's button  -> "alone <rect>" and "inside <rect>" (its button)
//   outer          a plain popup over the host window -> "outer <rect>" and "tile <rect>" (its button)
//   inner          a Popover above the outer popup's button -> "inner <rect>"
//   state          -> "state alone=<0|1> outer=<0|1> inner=<0|1>"
// and, as they happen, "pressed host|inside|tile" and "closed alone|outer|inner". Rectangles are
// global "x y width height". Ends when stdin closes.
#include "ui/design/AppAppearance.h"
#include "ui/design/Popover.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString rect(const QWidget* w) {
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height());
}

QPushButton* button(const QString& name, QWidget* parent, QRect geometry) {
    auto* b = new QPushButton(name, parent);
    b->setGeometry(geometry);
    QObject::connect(b, &QPushButton::pressed, [name] { say(QStringLiteral("pressed ") + name); });
    return b;
}

// Reports when a plain popup hides.
class HideReporter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            say(QStringLiteral("closed ") + watched->objectName());
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppAppearance::startObserving();

    QWidget host;
    host.setWindowTitle(QStringLiteral("Popover probe"));
    host.setGeometry(100, 100, 560, 420);
    QPushButton* hostButton = button(QStringLiteral("host"), &host, {20, 20, 140, 40});

    auto* aloneContent = new QWidget;
    aloneContent->setFixedSize(180, 70);
    button(QStringLiteral("inside"), aloneContent, {20, 15, 100, 36});
    Popover alone(aloneContent);
    QObject::connect(&alone, &Popover::closed, [] { say(QStringLiteral("closed alone")); });

    QWidget outer(nullptr, Qt::Popup);
    outer.setObjectName(QStringLiteral("outer"));
    outer.resize(280, 200);
    QPushButton* tile = button(QStringLiteral("tile"), &outer, {110, 120, 60, 50});
    HideReporter reporter;
    outer.installEventFilter(&reporter);

    auto* innerContent = new QWidget;
    innerContent->setFixedSize(140, 60);
    Popover inner(innerContent);
    QObject::connect(&inner, &Popover::closed, [] { say(QStringLiteral("closed inner")); });

    const auto later = [](auto report) { QTimer::singleShot(250, report); };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "alone") {
                alone.showRelativeTo(QRectF(hostButton->geometry()), &host, Popover::Edge::minY);
                later([&] {
                    say(QStringLiteral("alone ") + rect(&alone));
                    say(QStringLiteral("inside ") + rect(aloneContent->findChild<QPushButton*>()));
                });
            } else if (command == "outer") {
                outer.move(host.mapToGlobal(QPoint(220, 140)));
                outer.show();
                later([&] {
                    say(QStringLiteral("outer ") + rect(&outer));
                    say(QStringLiteral("tile ") + rect(tile));
                });
            } else if (command == "inner") {
                inner.showRelativeTo(QRectF(tile->geometry()), &outer, Popover::Edge::maxY);
                later([&] { say(QStringLiteral("inner ") + rect(&inner)); });
            } else if (command == "state") {
                say(QStringLiteral("state alone=%1 outer=%2 inner=%3")
                        .arg(int(alone.isVisible()))
                        .arg(int(outer.isVisible()))
                        .arg(int(inner.isVisible())));
            }
        }
    });

    host.show();
    later([&] { say(QStringLiteral("ready ") + rect(hostButton)); });
    return app.exec();
}
