#include "AXElement.h"

#include <atomic>

struct AXElement::Handle {
    QString busName;
    QString path;
    pid_t pid = 0;
    std::uint64_t hash = 0;
    std::atomic<double> timeout{0};
    std::shared_ptr<void> backendRef;
};

std::uint64_t axElementHash(const QString& busName, const QString& path) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const QString& text) {
        for (const QChar c : text) {
            h ^= c.unicode();
            h *= 1099511628211ull;
        }
        h ^= 0xff; // separator, so ("a", "bc") and ("ab", "c") differ
        h *= 1099511628211ull;
    };
    mix(busName);
    mix(path);
    return h;
}

AXElement::AXElement(QString busName, QString path, pid_t pid, std::shared_ptr<void> backendRef)
    : handle_(std::make_shared<Handle>()) {
    handle_->hash = axElementHash(busName, path);
    handle_->busName = std::move(busName);
    handle_->path = std::move(path);
    handle_->pid = pid;
    handle_->backendRef = std::move(backendRef);
}

QString AXElement::busName() const {
    return handle_ ? handle_->busName : QString();
}
QString AXElement::path() const {
    return handle_ ? handle_->path : QString();
}
pid_t AXElement::pid() const {
    return handle_ ? handle_->pid : 0;
}
std::uint64_t AXElement::hash() const {
    return handle_ ? handle_->hash : 0;
}
void* AXElement::backendRef() const {
    return handle_ ? handle_->backendRef.get() : nullptr;
}

void AXElement::setMessagingTimeout(double seconds) const {
    if (handle_)
        handle_->timeout.store(seconds > 0 ? seconds : 0);
}

double AXElement::messagingTimeout() const {
    const double t = handle_ ? handle_->timeout.load() : 0;
    return t > 0 ? t : defaultMessagingTimeout;
}

bool operator==(const AXElement& a, const AXElement& b) {
    if (a.handle_ == b.handle_)
        return true;
    if (!a.handle_ || !b.handle_)
        return false;
    return a.handle_->hash == b.handle_->hash && a.handle_->path == b.handle_->path &&
           a.handle_->busName == b.handle_->busName;
}
