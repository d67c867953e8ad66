#include "XDesktop.h"

#include "Platform/input/DisplaySession.h"
#include "Platform/input/Pasteboard.h"
#include "Platform/input/SyntheticKeys.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One input_probe process, read line by line.
class Probe {
public:
    explicit Probe(const QStringList& args) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(INPUT_PROBE_PATH, args);
        process_.waitForStarted(5000);
    }
    ~Probe() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // Waits for a line that starts with `prefix`; answers it, or an empty string after `ms`.
    QString waitFor(const QString& prefix, int ms = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            while (process_.canReadLine()) {
                auto line = QString::fromUtf8(process_.readLine()).trimmed();
                lines.append(line);
                if (line.startsWith(prefix))
                    return line;
            }
            process_.waitForReadyRead(50);
        }
        return {};
    }
    QStringList lines;

private:
    QProcess process_;
};

QStringList readClipboard() {
    Probe reader({"read"});
    reader.waitFor("html:");
    return reader.lines;
}

class Paste : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_X(desktop);
        target = std::make_unique<Probe>(QStringList{"target"});
        ASSERT_EQ(target->waitFor("ready"), "ready");
    }
    XDesktop desktop;
    std::unique_ptr<Probe> target;
};

TEST_F(Paste, PlainAndHtmlContentsComeBackAfterTwoSeconds) {
    struct Case {
        const char* name;
        QStringList own;
        QString expectedHtml;
    };
    const Case cases[] = {{"plain", {"own", "before"}, ""},
                          {"html", {"own", "before", "<b>before</b>"}, "<b>before</b>"}};
    for (const auto& c : cases) {
        Probe owner(c.own);
        ASSERT_EQ(owner.waitFor("owned"), "owned");
        Probe paste({"paste", "rewrite"});
        EXPECT_EQ(paste.waitFor("posted:"), "posted:true") << c.name;
        EXPECT_EQ(target->waitFor("text:"), "text:rewrite") << c.name;
        EXPECT_EQ(paste.waitFor("restored", 4000), "restored") << c.name;
        auto contents = readClipboard();
        EXPECT_TRUE(contents.contains("text:before")) << c.name << ": " << contents.join(" | ").toStdString();
        EXPECT_TRUE(contents.contains("html:" + c.expectedHtml)) << c.name << ": " << contents.join(" | ").toStdString();
        // Clear the field for the next case.
        desktop.chord({XDesktop::ControlL}, 38); // select all
        desktop.key(22, true);                   // Backspace
        desktop.key(22, false);
        target->waitFor("text:", 1000);
    }
}

TEST_F(Paste, AnotherOwnerWithinTwoSecondsKeepsItsContents) {
    Probe owner({"own", "before"});
    ASSERT_EQ(owner.waitFor("owned"), "owned");
    Probe paste({"paste", "rewrite"});
    EXPECT_EQ(paste.waitFor("posted:"), "posted:true");
    EXPECT_EQ(target->waitFor("text:"), "text:rewrite");
    Probe copier({"own", "copied meanwhile"});
    ASSERT_EQ(copier.waitFor("owned"), "owned");
    EXPECT_EQ(paste.waitFor("untouched", 4000), "untouched");
    EXPECT_TRUE(readClipboard().contains("text:copied meanwhile"));
}

TEST_F(Paste, KeysTheUserStillHoldsDoNotJoinThePaste) {
    Probe owner({"own", "before"});
    ASSERT_EQ(owner.waitFor("owned"), "owned");
    // Shift (and Alt) of the chord that started the mentor are still down.
    desktop.key(XDesktop::ShiftL, true);
    desktop.key(XDesktop::AltL, true);
    Probe paste({"paste", "rewrite"});
    EXPECT_EQ(paste.waitFor("posted:"), "posted:true");
    EXPECT_EQ(target->waitFor("text:"), "text:rewrite");
    desktop.releaseAll();
}

// The keys a post types, seen by a focused window of the test's own.
class Posts : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_X(desktop);
        DisplaySession::setWaylandForTesting(false);
        auto* c = desktop.connection();
        window = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, desktop.root(), 0, 0, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(c, window);
        desktop.sync();
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        desktop.sync();
    }
    void TearDown() override {
        if (!desktop.available())
            return;
        xcb_destroy_window(desktop.connection(), window);
        desktop.sync();
        DisplaySession::setWaylandForTesting(std::nullopt);
    }
    struct Press {
        xcb_keycode_t key;
        uint16_t state;
    };
    std::vector<Press> presses() {
        std::vector<Press> seen;
        settle(30);
        desktop.sync();
        while (auto* event = xcb_poll_for_event(desktop.connection())) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                seen.push_back({press->detail, press->state});
            }
            std::free(event);
        }
        return seen;
    }
    XDesktop desktop;
    xcb_window_t window = 0;
};

TEST_F(Posts, CommandLettersArriveAsControlChordsOfTheLettersKey) {
    auto keys = makeX11SyntheticKeys();
    presses();
    struct Case {
        int mac;
        quint64 flags;
        xcb_keycode_t key;
        uint16_t state;
    };
    const Case cases[] = {{9, 0x100000, 55, XCB_MOD_MASK_CONTROL},      // Command-V
                          {0, 0x100000, 38, XCB_MOD_MASK_CONTROL},      // Command-A
                          {36, 0, 36, 0},                               // Return
                          {46, 0x120000, 58, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT}};
    for (const auto& c : cases) {
        ASSERT_TRUE(keys->post(c.mac, c.flags));
        auto seen = presses();
        ASSERT_FALSE(seen.empty()) << c.mac;
        EXPECT_EQ(seen.back().key, c.key) << c.mac;
        EXPECT_EQ(seen.back().state & 0xff, c.state) << c.mac;
    }
    // A held Shift is let go first: the paste arrives as Control-V alone.
    desktop.key(XDesktop::ShiftL, true);
    presses();
    ASSERT_TRUE(keys->post(9, 0x100000));
    auto seen = presses();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().state & 0xff, XCB_MOD_MASK_CONTROL);
    EXPECT_EQ(desktop.modifierState() & XCB_MOD_MASK_SHIFT, 0);
}

TEST_F(Posts, ALetterIsTypedByTheKeyThatGivesItInTheCurrentLayout) {
    auto* c = desktop.connection();
    // Swap the keysyms of the A (38) and Q (24) keys, as a French layout has them.
    const auto* setup = xcb_get_setup(c);
    auto* mapping = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, 24, 15), nullptr);
    ASSERT_NE(mapping, nullptr);
    const int per = mapping->keysyms_per_keycode;
    std::vector<xcb_keysym_t> original(xcb_get_keyboard_mapping_keysyms(mapping),
                                       xcb_get_keyboard_mapping_keysyms(mapping) + per * 15);
    std::free(mapping);
    auto swapped = original;
    for (int i = 0; i < per; ++i)
        std::swap(swapped[i], swapped[(38 - 24) * per + i]);
    xcb_change_keyboard_mapping(c, 15, 24, uint8_t(per), swapped.data());
    desktop.sync();
    (void)setup;

    auto keys = makeX11SyntheticKeys();
    presses();
    ASSERT_TRUE(keys->post(0, 0x100000)); // select all: the key that types "a" now
    auto seen = presses();
    xcb_change_keyboard_mapping(c, 15, 24, uint8_t(per), original.data());
    desktop.sync();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().key, 24);
    // A key that is no letter stays where it physically is.
}

TEST(PostsWithoutX, NoServerOrWaylandTypesNothing) {
    EXPECT_FALSE(makeX11SyntheticKeys(":4242")->post(9, 0x100000));
    XDesktop desktop;
    REQUIRE_X(desktop);
    DisplaySession::setWaylandForTesting(true);
    EXPECT_FALSE(makeX11SyntheticKeys()->post(9, 0x100000));
    EXPECT_FALSE(makeQtPasteboard()->setString("x")) << "no clipboard writes on Wayland";
    DisplaySession::setWaylandForTesting(std::nullopt);
    EXPECT_FALSE(makeX11SyntheticKeys()->post(200, 0)) << "no such key";
}

} // namespace
