#include "Pasteboard.h"

#include "DisplaySession.h"

#include "Platform/foundation/MainThread.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <mutex>

namespace {

std::mutex sharedMutex;
std::shared_ptr<Pasteboard>& sharedInstance() {
    static std::shared_ptr<Pasteboard> instance;
    return instance;
}

QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

class QtPasteboard final : public Pasteboard {
public:
    QStringList types() override {
        auto* board = clipboard();
        const auto* mime = board ? board->mimeData() : nullptr;
        if (!mime)
            return {};
        // X selection bookkeeping targets (TARGETS, MULTIPLE, TIMESTAMP...) are no contents.
        QStringList types;
        for (const auto& format : mime->formats())
            if (format.contains('/'))
                types.append(format);
        return types;
    }

    QByteArray data(const QString& type) override {
        auto* board = clipboard();
        const auto* mime = board ? board->mimeData() : nullptr;
        return mime ? mime->data(type) : QByteArray();
    }

    std::optional<QString> string() override {
        auto* board = clipboard();
        const auto* mime = board ? board->mimeData() : nullptr;
        if (!mime || !mime->hasText())
            return std::nullopt;
        return mime->text();
    }

    bool clear() override {
        auto* board = writable();
        if (!board)
            return false;
        board->clear();
        ownText_.reset();
        return true;
    }

    bool setString(const QString& text) override {
        auto* board = writable();
        if (!board)
            return false;
        board->setText(text);
        ownText_ = text;
        return true;
    }

    bool writeBack(const QMap<QString, QByteArray>& contents) override {
        auto* board = writable();
        if (!board)
            return false;
        if (contents.isEmpty()) {
            board->clear();
        } else {
            auto* mime = new QMimeData;
            for (auto it = contents.cbegin(); it != contents.cend(); ++it)
                mime->setData(it.key(), it.value());
            board->setMimeData(mime);
        }
        ownText_.reset();
        return true;
    }

    bool holdsOwnText(const QString& text) override {
        auto* board = clipboard();
        // Another owner took over: its contents stay, and nobody is asked for them.
        if (!board || !ownText_ || !board->ownsClipboard())
            return false;
        return *ownText_ == text;
    }

private:
    // A Wayland client may set the clipboard only while it has the keyboard focus, and which window
    // has it is known on the GUI thread alone: elsewhere a write on Wayland is refused.
    static QClipboard* writable() {
        QClipboard* board = clipboard();
        if (!board || !DisplaySession::isWayland())
            return board;
        return isMainThread() && QGuiApplication::focusWindow() ? board : nullptr;
    }

    std::optional<QString> ownText_;
};

} // namespace

Pasteboard& Pasteboard::shared() {
    std::lock_guard lock(sharedMutex);
    auto& instance = sharedInstance();
    if (!instance)
        instance = makeQtPasteboard();
    return *instance;
}

void Pasteboard::setSharedForTesting(std::shared_ptr<Pasteboard> instance) {
    std::lock_guard lock(sharedMutex);
    sharedInstance() = std::move(instance);
}

std::shared_ptr<Pasteboard> makeQtPasteboard() {
    return std::make_shared<QtPasteboard>();
}
