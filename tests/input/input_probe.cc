// A small X11 client for the input tests (".cc" keeps it out of the test program's sources). It runs
// on the xcb platform and plays the other side of a paste:
//   target          a focused line edit; prints "ready", then "text:<text>" on every change
//   own PLAIN [HTML] owns the clipboard with text (and HTML); prints "owned"; serves until killed
//   read            prints "types:<formats>", "text:<plain>" and "html:<html>" of the clipboard
//   paste TEXT      the mentor's paste: saves the clipboard, puts TEXT on it, types Command-V,
//                   2 s later puts the saved contents back when the clipboard still holds TEXT;
//                   prints "posted:<bool>", then "restored" or "untouched"; serves until killed
#include "Platform/hotkeys/KeyTable.h"
#include "Platform/input/Pasteboard.h"
#include "Platform/input/SyntheticKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const auto args = app.arguments();
    const QString mode = args.value(1);

    if (mode == "target") {
        auto* edit = new QLineEdit;
        edit->setGeometry(100, 100, 400, 40);
        QObject::connect(edit, &QLineEdit::textChanged, [](const QString& text) { say("text:" + text); });
        edit->show();
        edit->activateWindow();
        edit->setFocus();
        auto* poll = new QTimer(edit);
        QObject::connect(poll, &QTimer::timeout, [edit, poll] {
            if (edit->hasFocus() && QApplication::focusWindow()) {
                poll->stop();
                say("ready");
            } else {
                edit->activateWindow();
            }
        });
        poll->start(20);
        return app.exec();
    }
    if (mode == "own") {
        auto* mime = new QMimeData;
        mime->setText(args.value(2));
        if (args.size() > 3)
            mime->setHtml(args.value(3));
        QApplication::clipboard()->setMimeData(mime);
        say("owned");
        return app.exec();
    }
    if (mode == "read") {
        auto& board = Pasteboard::shared();
        say("types:" + board.types().join(","));
        say("text:" + board.string().value_or("<none>"));
        say("html:" + QString::fromUtf8(board.data("text/html")));
        return 0;
    }
    if (mode == "paste") {
        const QString text = args.value(2);
        auto& board = Pasteboard::shared();
        QMap<QString, QByteArray> saved;
        for (const auto& type : board.types()) {
            auto data = board.data(type);
            if (!data.isNull())
                saved.insert(type, data);
        }
        board.clear();
        board.setString(text);
        const bool posted = SyntheticKeys::shared().post(9, KeyTable::EventFlags::Command);
        say(QString("posted:") + (posted ? "true" : "false"));
        QTimer::singleShot(2000, [text, saved] {
            auto& board = Pasteboard::shared();
            if (board.holdsOwnText(text)) {
                board.writeBack(saved);
                say("restored");
            } else {
                say("untouched");
            }
        });
        return app.exec();
    }
    say("unknown mode");
    return 2;
}
