// The clipboard's writes on Wayland, where a client may set it only while it has the keyboard.
#include "Platform/input/DisplaySession.h"
#include "Platform/input/Pasteboard.h"
#include "support/Eventually.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWindow>
#include <gtest/gtest.h>

#include <thread>

namespace {

enum class Focus { none, ourWindow, ourWindowClosed };

class QtPasteboardWrites : public ::testing::Test {
protected:
    void TearDown() override { DisplaySession::setWaylandForTesting(std::nullopt); }
};

TEST_F(QtPasteboardWrites, OnWaylandOnlyWhileOneOfOurWindowsIsFocused) {
    const struct {
        const char* name;
        bool wayland;
        Focus focus;
        bool fromWorker;
        bool written;
    } cases[] = {
        {"X11, no window of ours", false, Focus::none, false, true},
        {"Wayland, no window of ours", true, Focus::none, false, false},
        {"Wayland, our window focused", true, Focus::ourWindow, false, true},
        {"Wayland, our window focused, called from a worker", true, Focus::ourWindow, true, false},
        {"Wayland, our window closed again", true, Focus::ourWindowClosed, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DisplaySession::setWaylandForTesting(c.wayland);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QWindow window;
        if (c.focus != Focus::none) {
            window.resize(100, 100);
            window.show();
            window.requestActivate();
            ASSERT_TRUE(eventually([] { return QGuiApplication::focusWindow() != nullptr; }));
        }
        if (c.focus == Focus::ourWindowClosed) {
            window.close();
            ASSERT_TRUE(eventually([] { return QGuiApplication::focusWindow() == nullptr; }));
        }

        auto board = makeQtPasteboard();
        const QString expected = c.written ? QStringLiteral("new") : QStringLiteral("before");
        auto onItsThread = [&](auto write) {
            bool result = false;
            if (c.fromWorker)
                std::thread([&] { result = write(); }).join();
            else
                result = write();
            return result;
        };
        EXPECT_EQ(onItsThread([&] { return board->setString(QStringLiteral("new")); }), c.written);
        EXPECT_EQ(board->string(), expected);
        EXPECT_EQ(
            onItsThread([&] {
                return board->writeBack({{QStringLiteral("text/plain"), QByteArrayLiteral("restored")}});
            }),
            c.written);
        EXPECT_EQ(board->string(), c.written ? QStringLiteral("restored") : expected);
        EXPECT_EQ(onItsThread([&] { return board->clear(); }), c.written);
        EXPECT_EQ(board->string().value_or(QString()), c.written ? QString() : expected);
    }
}

} // namespace
