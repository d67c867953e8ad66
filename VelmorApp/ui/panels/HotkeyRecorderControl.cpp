#include "HotkeyRecorderControl.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/hotkeys/KeyTable.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "core/Logger.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

constexpr int escapeKeyCode = 53;
// The other platform's codes of the modifier keys themselves (Command to Function).
constexpr int firstModifierKeyCode = 54;
constexpr int lastModifierKeyCode = 63;
constexpr quint32 chordModifiers =
    HotkeyManager::carbonCommand | HotkeyManager::carbonOption | HotkeyManager::carbonControl;

Config::Hotkey storedHotkey() {
    return Config::shared().mentorHotkey().value_or(
        Config::Hotkey{HotkeyManager::defaultKeyCode, HotkeyManager::defaultModifiers});
}

} // namespace

HotkeyRecorderControl::HotkeyRecorderControl(QWidget* parent) : FocusableWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    pill_ = new QWidget(this);
    Layer* layer = Layer::ensure(pill_);
    layer->setCornerRadius(7);
    layer->setBorderWidth(1);
    // Clicks on the pill and its label are the control's own.
    pill_->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(pill_);
    auto* inner = new QHBoxLayout(pill_);
    inner->setContentsMargins(12, 6, 12, 6);
    inner->setSpacing(0);
    label_ = new BrandLabel(pill_);
    inner->addWidget(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

HotkeyRecorderControl::~HotkeyRecorderControl() {
    teardownMonitor();
}

void HotkeyRecorderControl::showText(const QString& text, bool danger) {
    // Not scaled with the text size: the pill keeps one size.
    label_->setText(text, QuorrinBrand::monospacedFont(12, 500),
                    danger       ? QuorrinBrand::danger()
                    : recording_ ? QuorrinBrand::primaryHover()
                                 : QuorrinBrand::textMuted());
    setAccessibleName(text);
    updateGeometry();
}

void HotkeyRecorderControl::refresh() {
    if (recording_) {
        showText(recordingPrompt, false);
        setAdaptiveColors(pill_, QuorrinBrand::primarySoft(), QuorrinBrand::primary());
        return;
    }
    const Config::Hotkey hotkey = storedHotkey();
    const QString chord = HotkeyManager::displayString(hotkey.keyCode, hotkey.modifierFlags);
    if (HotkeyManager::registrationFailed()) {
        showText(chord + takenSuffix, true);
        setAdaptiveColors(pill_, QuorrinBrand::dangerSoft(), QuorrinBrand::danger());
    } else {
        showText(chord, false);
        setAdaptiveColors(pill_, QuorrinBrand::gray100(), QuorrinBrand::gray200());
    }
}

bool HotkeyRecorderControl::accessibilityPerformPress() {
    if (recording_)
        return false;
    beginRecording();
    return true;
}

void HotkeyRecorderControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        FocusableWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    setFocus(Qt::MouseFocusReason);
    toggleRecording();
}

void HotkeyRecorderControl::toggleRecording() {
    if (recording_)
        endRecording();
    else
        beginRecording();
}

void HotkeyRecorderControl::beginRecording() {
    if (recording_)
        return;
    // The mentor lets go of its hot key first, so the chord being typed reaches this control.
    NotificationCenter::shared().post(HotkeyManager::mentorHotkeyRecordingBegan);
    recording_ = true;
    refresh();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        monitoring_ = true;
    }
}

void HotkeyRecorderControl::endRecording() {
    teardownMonitor();
    recording_ = false;
    refresh();
    NotificationCenter::shared().post(HotkeyManager::mentorHotkeyConfigDidChange);
    if (onChange)
        onChange();
}

void HotkeyRecorderControl::teardownMonitor() {
    if (!monitoring_)
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    monitoring_ = false;
}

bool HotkeyRecorderControl::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_ || !watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed, so no shortcut fires; the key press follows and is taken below.
        event->accept();
        return true;
    case QEvent::KeyPress:
        if (handleKeyPress(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool HotkeyRecorderControl::handleKeyPress(const QKeyEvent* event) {
    if (!recording_)
        return false;
    const std::optional<int> keyCode = KeyTable::macKeyCodeFromX11Keycode(event->nativeScanCode());
    // A key without a place in the table, or a modifier on its own: swallowed, still recording.
    if (!keyCode)
        return true;
    if (*keyCode == escapeKeyCode) {
        endRecording();
        return true;
    }
    if (*keyCode >= firstModifierKeyCode && *keyCode <= lastModifierKeyCode)
        return true;
    const quint32 mask = HotkeyManager::carbonModifiers(KeyTable::eventFlagsFromQt(event->modifiers()));
    if ((mask & chordModifiers) == 0) {
        showText(refusalHint, true);
        return true;
    }
    UserDefaults& defaults = UserDefaults::standard();
    defaults.set(keyCodeKey, qint64(*keyCode));
    defaults.set(modifierFlagsKey, qint64(mask));
    Logger::log(QStringLiteral("mentor hotkey rebound to ") +
                HotkeyManager::displayString(quint32(*keyCode), mask));
    endRecording();
    return true;
}
