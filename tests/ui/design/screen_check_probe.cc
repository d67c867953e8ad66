// screen_check_probe: a window for the screen gallery check's own test, on a real X server. It holds a
// readable label, a faint one, one its box cuts off, and a scroll area whose content runs below it
// (one label half in sight, one out of it). Prints "ready" once the window shows; reads commands on
// stdin, one a line:
//   menu   opens a menu of two items under the window's button -> "menu"
// Ends when stdin closes.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

QLabel* label(const QString& text, QWidget* parent, const QRect& geometry, const QColor& color) {
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    l->setGeometry(geometry);
    return l;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Screen check probe"));
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    window.setAutoFillBackground(true);
    window.resize(420, 260);

    label(QStringLiteral("Readable on white"), &window, QRect(10, 10, 200, 20), QColor(30, 30, 30));
    label(QStringLiteral("Hardly there"), &window, QRect(10, 40, 200, 20), QColor(215, 215, 215));
    auto* box = new QWidget(&window);
    box->setGeometry(10, 70, 70, 24);
    label(QStringLiteral("Sticking out of the box"), box, QRect(0, 2, 180, 20), QColor(30, 30, 30));

    auto* scroll = new QScrollArea(&window);
    scroll->setGeometry(10, 110, 300, 60);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->resize(280, 200);
    content->setPalette(white);
    content->setAutoFillBackground(true);
    label(QStringLiteral("In sight"), content, QRect(0, 5, 200, 20), QColor(30, 30, 30));
    label(QStringLiteral("Scrolled away below"), content, QRect(0, 150, 200, 20), QColor(30, 30, 30));
    scroll->setWidget(content);

    auto* button = new QPushButton(QStringLiteral("Share"), &window);
    button->setGeometry(10, 190, 100, 30);
    QMenu menu;
    menu.addAction(QStringLiteral("Copy Image"));
    menu.addAction(QStringLiteral("Save Image\u2026"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        if (!fgets(line, sizeof line, stdin)) {
            app.quit();
            return;
        }
        if (QByteArray(line).trimmed() == "menu") {
            menu.popup(button->mapToGlobal(QPoint(0, button->height())));
            QTimer::singleShot(300, [] { say("menu"); });
        }
    });
    window.show();
    QTimer::singleShot(300, [] { say("ready"); });
    return app.exec();
}
