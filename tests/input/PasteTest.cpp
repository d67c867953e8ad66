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
        desktop.releaseAll();
        desktop.createFocusedWindow();
    }
    void TearDown() override {
        if (!desktop.available())
            return;
        desktop.destroyWindow();
        DisplaySession::setWaylandForTesting(std::nullopt);
    }
    struct Press {
        uint8_t key;
        uint16_t state;
    };
    std::vector<Press> presses() {
        settle(30);
        std::vector<Press> seen;
        for (auto [key, state] : desktop.keyPresses())
            seen.push_back({key, state});
        return seen;
    }
    XDesktop desktop;
};

TEST_F(Posts, CommandLettersArriveAsControlChordsOfTheLettersKey) {
    auto keys = makeX11SyntheticKeys();
    presses();
    struct Case {
        int mac;
        quint64 flags;
        uint8_t key;
        uint16_t state;
    };
    const Case cases[] = {{9, 0x100000, 55, XDesktop::ControlMask},      // Command-V
                          {0, 0x100000, 38, XDesktop::ControlMask},      // Command-A
                          {36, 0, 36, 0},                               // Return
                          {46, 0x120000, 58, XDesktop::ControlMask | XDesktop::ShiftMask}};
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
    EXPECT_EQ(seen.back().state & 0xff, XDesktop::ControlMask);
    EXPECT_EQ(desktop.modifierState() & XDesktop::ShiftMask, 0);
}

TEST_F(Posts, ALetterIsTypedByTheKeyThatGivesItInTheCurrentLayout) {
    // Swap the keysyms of the A (38) and Q (24) keys, as a French layout has them.
    int per = 0;
    const auto original = desktop.keyboardMapping(24, 15, per);
    ASSERT_GT(per, 0);
    auto swapped = original;
    for (int i = 0; i < per; ++i)
        std::swap(swapped[i], swapped[(38 - 24) * per + i]);
    desktop.setKeyboardMapping(24, 15, per, swapped);

    auto keys = makeX11SyntheticKeys();
    presses();
    ASSERT_TRUE(keys->post(0, 0x100000)); // select all: the key that types "a" now
    auto seen = presses();
    desktop.setKeyboardMapping(24, 15, per, original);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().key, 24);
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
