#include "XDesktop.h"

#include "Platform/hotkeys/GlobalHotKeys.h"
#include "Platform/hotkeys/KeyTable.h"
#include "Platform/hotkeys/testing/FakeGlobalHotKeys.h"
#include "Platform/input/DisplaySession.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Id = GlobalHotKeys::Identifier;
using Status = GlobalHotKeys::Status;
constexpr quint32 kSignature = 0x564C4D52; // "VLMR"

class X11HotKeys : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_X(desktop);
        desktop.releaseAll(); // whatever an earlier program left held
        DisplaySession::setWaylandForTesting(false);
        hotKeys = makeX11GlobalHotKeys();
        hotKeys->addHandler([this](const Id& id) {
            calls.push_back(id.id);
            return true;
        });
    }
    void TearDown() override {
        hotKeys.reset();
        DisplaySession::setWaylandForTesting(std::nullopt);
    }

    // Taps the chord and waits a moment past the handler's delivery.
    void tap(const std::vector<uint8_t>& modifiers, uint8_t key) {
        desktop.chord(modifiers, key);
        waitUntil([this] { return !calls.empty(); }, 500);
        settle(50);
    }

    XDesktop desktop;
    std::shared_ptr<GlobalHotKeys> hotKeys;
    std::vector<quint32> calls;
};

struct ChordCase {
    const char* name;
    int macKeyCode;
    quint32 carbon;
    std::vector<uint8_t> modifiers;
    uint8_t key;
};

TEST_F(X11HotKeys, EachChordFiresOnceWithItsIdWhateverTheLockKeys) {
    const std::vector<ChordCase> chords{
        {"mentor Command-Shift-M", 46, 0x300, {XDesktop::ControlL, XDesktop::ShiftL}, 58},
        {"popover Option-Command-M", 46, 0x900, {XDesktop::ControlL, XDesktop::AltL}, 58},
        {"Control-K", 40, 0x1000, {XDesktop::SuperL}, 45},
        {"F5 alone", 96, 0, {}, 71},
    };
    struct Locks {
        const char* name;
        bool caps, num;
    };
    const Locks locks[] = {{"no locks", false, false}, {"Num Lock", false, true}, {"Caps Lock", true, false},
                           {"both locks", true, true}};
    quint32 nextId = 1;
    for (const auto& chord : chords) {
        const quint32 id = nextId++;
        auto registration = hotKeys->registerHotKey(chord.macKeyCode, chord.carbon, {kSignature, id});
        ASSERT_EQ(registration.status, Status::Registered) << chord.name;
        for (const auto& lock : locks) {
            desktop.setLock(XDesktop::CapsLock, XDesktop::LockMask, lock.caps);
            desktop.setLock(XDesktop::NumLock, XDesktop::Mod2Mask, lock.num);
            ASSERT_EQ(bool(desktop.modifierState() & XDesktop::LockMask), lock.caps);
            ASSERT_EQ(bool(desktop.modifierState() & XDesktop::Mod2Mask), lock.num);
            calls.clear();
            desktop.chord(chord.modifiers, chord.key);
            waitUntil([this] { return !calls.empty(); }, 500);
            settle(50);
            EXPECT_EQ(calls, std::vector<quint32>{id}) << chord.name << " with " << lock.name;
        }
        desktop.releaseAll();
        hotKeys->unregisterHotKey(registration.reference);
    }
}

TEST_F(X11HotKeys, OtherModifiersOrNoneDoNotFire) {
    ASSERT_EQ(hotKeys->registerHotKey(46, 0x300, {kSignature, 7}).status, Status::Registered);
    tap({XDesktop::ControlL}, 58);
    tap({}, 58);
    tap({XDesktop::ControlL, XDesktop::ShiftL, XDesktop::AltL}, 58);
    EXPECT_TRUE(calls.empty());
}

TEST_F(X11HotKeys, HeldForASecondActsOnce) {
    ASSERT_EQ(hotKeys->registerHotKey(46, 0x300, {kSignature, 3}).status, Status::Registered);
    desktop.key(XDesktop::ControlL, true);
    desktop.key(XDesktop::ShiftL, true);
    desktop.key(58, true);
    settle(1000); // past the server's auto-repeat delay: repeats arrive all along
    desktop.key(58, false);
    desktop.key(XDesktop::ShiftL, false);
    desktop.key(XDesktop::ControlL, false);
    settle(100);
    EXPECT_EQ(calls, std::vector<quint32>{3});
    // The next physical press acts again.
    tap({XDesktop::ControlL, XDesktop::ShiftL}, 58);
    EXPECT_EQ(calls, (std::vector<quint32>{3, 3}));
}

TEST_F(X11HotKeys, AChordHeldByAnotherClientIsTakenAndNothingStaysGrabbed) {
    // Another client holds only the Num Lock variant: the three we could get must be let go again.
    ASSERT_TRUE(desktop.grabKey(58, XDesktop::ControlMask | XDesktop::ShiftMask | XDesktop::Mod2Mask));

    auto registration = hotKeys->registerHotKey(46, 0x300, {kSignature, 1});
    EXPECT_EQ(registration.status, Status::Taken);
    EXPECT_EQ(registration.reference, 0u);
    EXPECT_EQ(statusNumber(registration.status), 1);

    // Every other variant is free for another client.
    for (uint16_t extra : std::vector<uint16_t>{0, XDesktop::LockMask, XDesktop::LockMask | XDesktop::Mod2Mask})
        EXPECT_TRUE(desktop.grabKey(58, XDesktop::ControlMask | XDesktop::ShiftMask | extra))
            << "variant " << extra << " was left grabbed";
    desktop.ungrabKey(58);

    // Once the other client lets go, the chord registers.
    EXPECT_EQ(hotKeys->registerHotKey(46, 0x300, {kSignature, 1}).status, Status::Registered);
}

TEST_F(X11HotKeys, TheSameChordTwiceInOneProcessIsTakenAndTheFirstStillFires) {
    auto first = hotKeys->registerHotKey(46, 0x300, {kSignature, 1});
    ASSERT_EQ(first.status, Status::Registered);
    EXPECT_EQ(hotKeys->registerHotKey(46, 0x300, {kSignature, 2}).status, Status::Taken);
    // Through a second back end of the same process, too: it is another X client.
    auto other = makeX11GlobalHotKeys();
    EXPECT_EQ(other->registerHotKey(46, 0x300, {kSignature, 2}).status, Status::Taken);
    tap({XDesktop::ControlL, XDesktop::ShiftL}, 58);
    EXPECT_EQ(calls, std::vector<quint32>{1});
}

TEST_F(X11HotKeys, AnUnregisteredChordReachesTheFocusedWindow) {
    // A window of the test's own that has the keyboard focus.
    desktop.createFocusedWindow();
    auto pressesSeen = [&] {
        int presses = 0;
        for (auto [key, state] : desktop.keyPresses())
            presses += key == 58 ? 1 : 0;
        return presses;
    };

    auto registration = hotKeys->registerHotKey(46, 0x300, {kSignature, 1});
    ASSERT_EQ(registration.status, Status::Registered);
    tap({XDesktop::ControlL, XDesktop::ShiftL}, 58);
    EXPECT_EQ(pressesSeen(), 0) << "a grabbed chord must not reach the window";
    EXPECT_EQ(calls.size(), 1u);

    hotKeys->unregisterHotKey(registration.reference);
    calls.clear();
    tap({XDesktop::ControlL, XDesktop::ShiftL}, 58);
    EXPECT_EQ(pressesSeen(), 1);
    EXPECT_TRUE(calls.empty());
    desktop.destroyWindow();
}

TEST_F(X11HotKeys, TheNewestHandlerThatAnswersTakesThePress) {
    // Two features, each acting only on its own id, whichever registered last.
    std::vector<QString> seen;
    hotKeys->addHandler([&](const Id& id) {
        if (id.id != 20)
            return false;
        seen.push_back("popover");
        return true;
    });
    hotKeys->addHandler([&](const Id& id) {
        if (id.id != 10)
            return false;
        seen.push_back("mentor");
        return true;
    });
    ASSERT_EQ(hotKeys->registerHotKey(46, 0x300, {kSignature, 10}).status, Status::Registered);
    ASSERT_EQ(hotKeys->registerHotKey(46, 0x900, {kSignature, 20}).status, Status::Registered);
    ASSERT_EQ(hotKeys->registerHotKey(40, 0x1000, {kSignature, 30}).status, Status::Registered);
    desktop.chord({XDesktop::ControlL, XDesktop::AltL}, 58);
    desktop.chord({XDesktop::ControlL, XDesktop::ShiftL}, 58);
    desktop.chord({XDesktop::SuperL}, 45);
    waitUntil([&] { return calls.size() == 1; });
    settle(50);
    EXPECT_EQ(seen, (std::vector<QString>{"popover", "mentor"}));
    EXPECT_EQ(calls, std::vector<quint32>{30}) << "the oldest handler gets what nobody newer took";
}

TEST_F(X11HotKeys, AChangedModifierMappingIsGrabbedAgain) {
    ASSERT_EQ(hotKeys->registerHotKey(46, 0x300, {kSignature, 5}).status, Status::Registered);
    // Num Lock moves from Mod2 to Mod3: with it on, presses carry a bit no grab was made for.
    ASSERT_TRUE(desktop.moveToModifier(XDesktop::NumLock, 5));
    settle(100); // the mapping notice reaches the back end's reader
    desktop.setLock(XDesktop::NumLock, 0x20, true);
    ASSERT_TRUE(desktop.modifierState() & 0x20);
    tap({XDesktop::ControlL, XDesktop::ShiftL}, 58);
    desktop.setLock(XDesktop::NumLock, 0x20, false);
    EXPECT_TRUE(desktop.moveToModifier(XDesktop::NumLock, 4));
    EXPECT_EQ(calls, std::vector<quint32>{5});
}

TEST_F(X11HotKeys, UnknownKeyCodesAreInvalid) {
    EXPECT_EQ(hotKeys->registerHotKey(200, 0x300, {kSignature, 1}).status, Status::Invalid);
    EXPECT_EQ(hotKeys->registerHotKey(-1, 0, {kSignature, 1}).status, Status::Invalid);
}

TEST(HotKeysWithoutX, NoServerOrWaylandIsUnavailable) {
    auto noServer = makeX11GlobalHotKeys(":4242");
    auto registration = noServer->registerHotKey(46, 0x300, {kSignature, 1});
    EXPECT_EQ(registration.status, Status::Unavailable);
    EXPECT_EQ(statusNumber(registration.status), 3);
    noServer->unregisterHotKey(1); // harmless

    XDesktop desktop;
    REQUIRE_X(desktop);
    DisplaySession::setWaylandForTesting(true);
    auto onWayland = makeX11GlobalHotKeys();
    EXPECT_EQ(onWayland->registerHotKey(46, 0x300, {kSignature, 1}).status, Status::Unavailable);
    DisplaySession::setWaylandForTesting(std::nullopt);
}

TEST(HotKeyHandlerChain, NewestFirstUntilOneAnswersAndRemovalTakesEffect) {
    FakeGlobalHotKeys hotKeys;
    std::vector<int> order;
    auto a = hotKeys.addHandler([&](const Id&) { return order.push_back(1), false; });
    auto b = hotKeys.addHandler([&](const Id&) { return order.push_back(2), true; });
    hotKeys.addHandler([&](const Id&) { return order.push_back(3), false; });
    ASSERT_EQ(hotKeys.registerHotKey(46, 0x300, {kSignature, 1}).status, Status::Registered);
    EXPECT_TRUE(hotKeys.press(46, 0x300));
    EXPECT_EQ(order, (std::vector<int>{3, 2}));
    order.clear();
    hotKeys.removeHandler(b);
    EXPECT_FALSE(hotKeys.press(46, 0x300));
    EXPECT_EQ(order, (std::vector<int>{3, 1}));
    hotKeys.removeHandler(a);
    EXPECT_FALSE(hotKeys.press(40, 0x300)) << "nothing registered for the chord";
}

} // namespace
