#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/panels/HotkeyRecorderControl.h"

#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/HotkeyManager.h"
#include "store/StoreFixtures.h"
#include "support/TempRoot.h"
#include "support/UiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace {

// X keycodes of a US keyboard (evdev + 8), as the xcb platform reports them.
constexpr quint32 xA = 38, xJ = 44, xK = 45, xEscape = 9, xControlL = 37, xF13 = 191, xUnmapped = 255;

class HotkeyRecorder : public UiTest {
protected:
    HotkeyRecorder() {
        for (const QString& name :
             {HotkeyManager::mentorHotkeyRecordingBegan, HotkeyManager::mentorHotkeyConfigDidChange})
            tokens.push_back(
                NotificationCenter::shared().addObserver(name, [this, name](const Notification&) {
                    notices << (name == HotkeyManager::mentorHotkeyRecordingBegan ? "began" : "changed");
                }));
        window.resize(300, 120);
        recorder = new HotkeyRecorderControl(&window);
        field = new QLineEdit(&window);
        field->move(0, 60);
        recorder->onChange = [this] { ++changes; };
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ~HotkeyRecorder() override {
        for (auto token : tokens)
            NotificationCenter::shared().removeObserver(token);
    }

    // A key press as the window system delivers it to the focused widget, with the X keycode.
    static bool press(QWidget* to, quint32 x11Keycode, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        const QString text = key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(key)).toLower() : QString();
        QKeyEvent event(QEvent::KeyPress, key, modifiers, x11Keycode, 0, 0, text);
        QApplication::sendEvent(to, &event);
        return event.isAccepted();
    }
    void click() { QTest::mouseClick(recorder, Qt::LeftButton); }
    std::optional<qint64> stored(const QString& key) { return UserDefaults::standard().optionalInteger(key); }
    QString text() const { return recorder->label()->text(); }

    TempRoot root;
    QWidget window;
    HotkeyRecorderControl* recorder = nullptr;
    QLineEdit* field = nullptr;
    QStringList notices;
    int changes = 0;
    std::vector<NotificationCenter::Token> tokens;
};

// With nothing stored: the default chord in the muted pill, monospaced 12 px at any text size.
TEST_F(HotkeyRecorder, ShowsTheStoredChordInTheMutedPill) {
    EXPECT_EQ(text(), "Ctrl+Shift+M");
    EXPECT_EQ(recorder->label()->runs()[0].color, QuorrinBrand::textMuted());
    EXPECT_EQ(Layer::of(recorder->pill())->backgroundColor(), lightOf(QuorrinBrand::gray100()));
    EXPECT_EQ(Layer::of(recorder->pill())->borderColor(), lightOf(QuorrinBrand::gray200()));
    EXPECT_EQ(Layer::of(recorder->pill())->cornerRadius(), 7);
    EXPECT_EQ(recorder->cursor().shape(), Qt::PointingHandCursor);
    UserDefaults::standard().set(HotkeyRecorderControl::keyCodeKey, 40);
    UserDefaults::standard().set(HotkeyRecorderControl::modifierFlagsKey, 6144);
    recorder->refresh();
    EXPECT_EQ(text(), "Alt+Meta+K");
}

// Each press while recording, from the focused text field: what is stored, whether recording goes
// on, what the pill says. Ctrl is the stored Command, Alt the Option, Meta the Control.
TEST_F(HotkeyRecorder, RecordsAChordWithCtrlAltOrMeta) {
    const struct {
        const char* name;
        quint32 keycode;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<qint64> keyCode, mask;
        bool stillRecording;
        QString shown;
    } cases[] = {
        {"Ctrl+Shift+K", xK, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, 40, 768, false,
         "Ctrl+Shift+K"},
        {"Meta+Alt+J", xJ, Qt::Key_J, Qt::MetaModifier | Qt::AltModifier, 38, 6144, false, "Alt+Meta+J"},
        {"Shift+A", xA, Qt::Key_A, Qt::ShiftModifier, std::nullopt, std::nullopt, true,
         "Add Ctrl, Alt, or Meta\u2026"},
        {"A", xA, Qt::Key_A, Qt::NoModifier, std::nullopt, std::nullopt, true,
         "Add Ctrl, Alt, or Meta\u2026"},
        {"Ctrl alone", xControlL, Qt::Key_Control, Qt::ControlModifier, std::nullopt, std::nullopt, true,
         HotkeyRecorderControl::recordingPrompt},
        {"a key the table lacks", xUnmapped, Qt::Key_unknown, Qt::ControlModifier, std::nullopt, std::nullopt,
         true, HotkeyRecorderControl::recordingPrompt},
        {"Ctrl+F13", xF13, Qt::Key_F13, Qt::ControlModifier, 105, 256, false, "Ctrl+Key 105"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standard().remove(HotkeyRecorderControl::keyCodeKey);
        UserDefaults::standard().remove(HotkeyRecorderControl::modifierFlagsKey);
        notices.clear();
        changes = 0;
        click();
        ASSERT_TRUE(recorder->isRecording());
        EXPECT_EQ(notices, QStringList{"began"});
        EXPECT_EQ(text(), HotkeyRecorderControl::recordingPrompt);
        EXPECT_EQ(Layer::of(recorder->pill())->backgroundColor(), lightOf(QuorrinBrand::primarySoft()));
        field->setFocus();
        const QString before = field->text();
        const qsizetype logAt = StoreFixtures::logSize();
        EXPECT_TRUE(press(field, c.keycode, c.key, c.modifiers));
        EXPECT_EQ(field->text(), before) << "the key went on to the field";
        EXPECT_EQ(stored(HotkeyRecorderControl::keyCodeKey), c.keyCode);
        EXPECT_EQ(stored(HotkeyRecorderControl::modifierFlagsKey), c.mask);
        EXPECT_EQ(recorder->isRecording(), c.stillRecording);
        EXPECT_EQ(text(), c.shown);
        if (c.stillRecording) {
            EXPECT_EQ(notices, QStringList{"began"});
            EXPECT_EQ(changes, 0);
            if (c.shown == HotkeyRecorderControl::refusalHint)
                EXPECT_EQ(recorder->label()->runs()[0].color, QuorrinBrand::danger());
            // Escape ends it without storing.
            press(field, xEscape, Qt::Key_Escape, Qt::NoModifier);
        } else {
            EXPECT_EQ(notices, (QStringList{"began", "changed"}));
            EXPECT_EQ(changes, 1);
            EXPECT_TRUE(StoreFixtures::logSince(logAt).contains("mentor hotkey rebound to " + c.shown));
        }
        EXPECT_FALSE(recorder->isRecording());
    }
    // Idle again, keys reach the field as usual.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_B);
    EXPECT_EQ(field->text(), "b");
}

// Escape (with any modifiers) and a second click end recording without storing, each with one
// notice of the end and one onChange.
TEST_F(HotkeyRecorder, EscapeCtrlEscapeAndASecondClickCancel) {
    UserDefaults::standard().set(HotkeyRecorderControl::keyCodeKey, 40);
    UserDefaults::standard().set(HotkeyRecorderControl::modifierFlagsKey, 768);
    const std::function<void()> endings[] = {
        [&] { press(recorder, xEscape, Qt::Key_Escape, Qt::NoModifier); },
        [&] { press(recorder, xEscape, Qt::Key_Escape, Qt::ControlModifier); },
        [&] { click(); },
    };
    for (const auto& end : endings) {
        notices.clear();
        changes = 0;
        click();
        end();
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_EQ(notices, (QStringList{"began", "changed"}));
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(stored(HotkeyRecorderControl::keyCodeKey), 40);
        EXPECT_EQ(stored(HotkeyRecorderControl::modifierFlagsKey), 768);
        EXPECT_EQ(text(), "Ctrl+Shift+K");
    }
}

// While recording no shortcut of the application fires: the chord is the recorder's.
TEST_F(HotkeyRecorder, NoShortcutFiresWhileRecording) {
    int fired = 0;
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    window.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++fired; });
    recorder->setFocus();
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier);
    ASSERT_EQ(fired, 1);
    click();
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier); // no X keycode: swallowed all the same
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(recorder->isRecording());
    click();
}

// Space or Return start recording from the keyboard; while recording they are keys like any other.
TEST_F(HotkeyRecorder, SpaceOrReturnStartRecording) {
    recorder->setFocus();
    QTest::keyClick(recorder, Qt::Key_Space);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(press(recorder, 36 /* Return */, Qt::Key_Return, Qt::NoModifier));
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(text(), HotkeyRecorderControl::refusalHint);
    press(recorder, xEscape, Qt::Key_Escape, Qt::NoModifier);
    QTest::keyClick(recorder, Qt::Key_Return);
    EXPECT_TRUE(recorder->isRecording());
    // Ctrl+Return is a chord.
    EXPECT_TRUE(press(recorder, 36, Qt::Key_Return, Qt::ControlModifier));
    EXPECT_EQ(text(), QStringLiteral("Ctrl+\u21A9"));
    EXPECT_EQ(stored(HotkeyRecorderControl::keyCodeKey), 36);
}

// A recorder that goes while recording leaves the application's keys alone.
TEST_F(HotkeyRecorder, ADestroyedRecorderWatchesNothing) {
    click();
    delete recorder;
    recorder = nullptr;
    field->setFocus();
    QTest::keyClick(field, Qt::Key_C);
    EXPECT_EQ(field->text(), "c");
}

} // namespace
