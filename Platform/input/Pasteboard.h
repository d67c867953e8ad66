#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The general pasteboard (the clipboard). Main thread only: the clipboard is served from the main
// thread's event loop, so after a write the caller must return to it for apps to read the data.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual QStringList types() = 0;
    virtual QByteArray data(const QString& type) = 0;
    virtual std::optional<QString> string() = 0;

    // Writes answer false where this process cannot own the clipboard: on Wayland while none of its
    // windows has the keyboard focus (and off the main thread).
    virtual bool clear() = 0;
    virtual bool setString(const QString& text) = 0;
    // Puts back contents saved with types() and data(): every type with its data.
    virtual bool writeBack(const QMap<QString, QByteArray>& contents) = 0;

    // Whether the clipboard is still ours and holds exactly `text`; answered without asking another
    // owner, so it never waits on another app.
    virtual bool holdsOwnText(const QString& text) = 0;

    static Pasteboard& shared();
    static void setSharedForTesting(std::shared_ptr<Pasteboard> instance);
};

// QClipboard's clipboard mode.
std::shared_ptr<Pasteboard> makeQtPasteboard();
