#include "HotkeyManager.h"

#include "Platform/foundation/NotificationCenter.h"
#include "Platform/hotkeys/GlobalHotKeys.h"
#include "Platform/input/DisplaySession.h"
#include "core/Config.h"
#include "core/Logger.h"

#include <QMap>
#include <QStringList>
#include <QMetaObject>
#include <QCoreApplication>

namespace {

HotkeyManager* activeManager = nullptr;
bool lastRegistrationFailed = false;

const QMap<quint32, QString>& ansiLetters() {
    static const QMap<quint32, QString> table{
        {0, "A"},  {11, "B"}, {8, "C"},  {2, "D"},  {14, "E"}, {3, "F"},  {5, "G"},  {4, "H"},  {34, "I"},
        {38, "J"}, {40, "K"}, {37, "L"}, {46, "M"}, {45, "N"}, {31, "O"}, {35, "P"}, {12, "Q"}, {15, "R"},
        {1, "S"},  {17, "T"}, {32, "U"}, {9, "V"},  {13, "W"}, {7, "X"},  {16, "Y"}, {6, "Z"}};
    return table;
}

const QMap<quint32, QString>& ansiDigits() {
    static const QMap<quint32, QString> table{{29, "0"}, {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"},
                                              {23, "5"}, {22, "6"}, {26, "7"}, {28, "8"}, {25, "9"}};
    return table;
}

const QMap<quint32, QString>& namedKeys() {
    static const QMap<quint32, QString> table{
        {49, QStringLiteral("Space")},   {36, QStringLiteral("\u21A9")},  {48, QStringLiteral("\u21E5")},
        {47, QStringLiteral(".")},       {43, QStringLiteral(",")},       {44, QStringLiteral("/")},
        {41, QStringLiteral(";")},       {39, QStringLiteral("'")},       {33, QStringLiteral("[")},
        {30, QStringLiteral("]")},       {42, QStringLiteral("\\")},      {27, QStringLiteral("-")},
        {24, QStringLiteral("=")},       {50, QStringLiteral("`")},       {123, QStringLiteral("\u2190")},
        {124, QStringLiteral("\u2192")}, {126, QStringLiteral("\u2191")}, {125, QStringLiteral("\u2193")}};
    return table;
}

void setRegistrationFailed(bool failed) {
    const bool changed = lastRegistrationFailed != failed;
    lastRegistrationFailed = failed;
    if (changed)
        NotificationCenter::shared().post(HotkeyManager::hotkeyRegistrationDidChange);
}

} // namespace

HotkeyManager::HotkeyManager(GlobalHotKeys* hotKeys, const Config* config)
    : hotKeys_(hotKeys ? hotKeys : &GlobalHotKeys::shared()), config_(config ? *config : Config::shared()) {}

HotkeyManager::~HotkeyManager() {
    *alive_ = false;
    uninstall();
}

bool HotkeyManager::registrationFailed() {
    return lastRegistrationFailed;
}

bool HotkeyManager::isInstalled() const {
    return reference_ != 0;
}

void HotkeyManager::install() {
    uninstall();
    if (activeManager && activeManager != this)
        activeManager->uninstall();
    activeManager = this;

    const std::weak_ptr<bool> alive = alive_;
    handlerToken_ = hotKeys_->addHandler([this, alive](const GlobalHotKeys::Identifier& id) {
        // Only this registration's own presses: the popover's hot key shares the signature.
        if (alive.expired() || id.signature != signature || id.id != mentorHotkeyId || activeManager != this)
            return false;
        dispatchOnMain();
        return true;
    });

    const std::optional<Config::Hotkey> stored = config_.mentorHotkey();
    const quint32 keyCode = stored ? stored->keyCode : defaultKeyCode;
    const quint32 modifiers = stored ? stored->modifierFlags : defaultModifiers;
    const GlobalHotKeys::Registration registration =
        hotKeys_->registerHotKey(static_cast<int>(keyCode), modifiers, {signature, mentorHotkeyId});
    lastStatus_ = registration.status;
    if (registration.status != GlobalHotKeys::Status::Registered || registration.reference == 0) {
        Logger::log(QStringLiteral("HotkeyManager: RegisterEventHotKey failed (%1)")
                        .arg(statusNumber(registration.status)));
        setRegistrationFailed(true);
        uninstall();
        return;
    }
    reference_ = registration.reference;
    setRegistrationFailed(false);
    Logger::log(QStringLiteral("HotkeyManager: ") + displayString(keyCode, modifiers) +
                QStringLiteral(" registered"));
}

QString HotkeyManager::chordText() const {
    const std::optional<Config::Hotkey> stored = config_.mentorHotkey();
    return displayString(stored ? stored->keyCode : defaultKeyCode,
                         stored ? stored->modifierFlags : defaultModifiers);
}

QString HotkeyManager::refusal(GlobalHotKeys::Status status) {
    QString cause;
    switch (status) {
    case GlobalHotKeys::Status::Registered:
        break;
    case GlobalHotKeys::Status::Taken:
        cause = QStringLiteral("likely taken by another app");
        break;
    case GlobalHotKeys::Status::Invalid:
        cause = QStringLiteral("no such key on this desktop");
        break;
    case GlobalHotKeys::Status::Unavailable:
        // Nobody took it on Wayland: no client may grab a key for the whole session there.
        cause = DisplaySession::isWaylandSession() ? QStringLiteral("Wayland has no global hot keys")
                                                   : QStringLiteral("no X display to register it on");
        break;
    }
    return QStringLiteral("status=%1").arg(statusNumber(status)) +
           (cause.isEmpty() ? QString() : QStringLiteral(" \u2014 ") + cause);
}

void HotkeyManager::uninstall() {
    if (reference_) {
        hotKeys_->unregisterHotKey(reference_);
        reference_ = 0;
    }
    if (handlerToken_) {
        hotKeys_->removeHandler(handlerToken_);
        handlerToken_ = 0;
    }
    if (activeManager == this)
        activeManager = nullptr;
}

void HotkeyManager::dispatchOnMain() {
    const std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive] {
            if (!alive.expired() && *alive.lock() && onHotkey)
                onHotkey();
        },
        Qt::QueuedConnection);
}

QString HotkeyManager::keyLabel(quint32 keyCode) {
    for (const QMap<quint32, QString>* table : {&namedKeys(), &ansiLetters(), &ansiDigits()})
        if (const auto it = table->find(keyCode); it != table->end())
            return it.value();
    return QStringLiteral("Key %1").arg(keyCode);
}

QString HotkeyManager::modifierSymbols(quint32 mask) {
    QString text;
    if (mask & carbonCommand)
        text += QStringLiteral("Ctrl+");
    if (mask & carbonOption)
        text += QStringLiteral("Alt+");
    if (mask & carbonShift)
        text += QStringLiteral("Shift+");
    if (mask & carbonControl)
        text += QStringLiteral("Meta+");
    return text;
}

QString HotkeyManager::displayString(quint32 keyCode, quint32 carbonModifiers) {
    return modifierSymbols(carbonModifiers) + keyLabel(keyCode);
}

QString HotkeyManager::compactDisplayString(quint32 keyCode, quint32 mask) {
    QStringList parts;
    if (mask & carbonCommand)
        parts << QStringLiteral("Ctrl");
    if (mask & carbonOption)
        parts << QStringLiteral("Alt");
    if (mask & carbonShift)
        parts << QStringLiteral("\u21E7");
    if (mask & carbonControl)
        parts << QStringLiteral("Meta");
    parts << keyLabel(keyCode);
    const auto endsInName = [](const QString& text) {
        return !text.isEmpty() && text.back().isLetterOrNumber();
    };
    QString text;
    for (const QString& part : parts) {
        if (endsInName(text) && part.front().isLetterOrNumber())
            text += QLatin1Char('+');
        text += part;
    }
    return text;
}

quint32 HotkeyManager::carbonModifiers(quint64 flags) {
    quint32 mask = 0;
    if (flags & eventCommand)
        mask |= carbonCommand;
    if (flags & eventOption)
        mask |= carbonOption;
    if (flags & eventShift)
        mask |= carbonShift;
    if (flags & eventControl)
        mask |= carbonControl;
    return mask;
}

std::optional<HotkeyManager::MenuEquivalent> HotkeyManager::menuEquivalent(quint32 keyCode, quint32 mask) {
    QString key;
    if (const auto it = ansiLetters().find(keyCode); it != ansiLetters().end())
        key = it.value();
    else if (const auto digit = ansiDigits().find(keyCode); digit != ansiDigits().end())
        key = digit.value();
    else
        return std::nullopt;
    quint64 flags = 0;
    if (mask & carbonCommand)
        flags |= eventCommand;
    if (mask & carbonOption)
        flags |= eventOption;
    if (mask & carbonShift)
        flags |= eventShift;
    if (mask & carbonControl)
        flags |= eventControl;
    return MenuEquivalent{key.toLower(), flags};
}
