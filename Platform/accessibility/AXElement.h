#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>

// A reference to a user-interface element of another application (or to an application itself).
// Copies refer to the same element and share its messaging time-out, which bounds every call made
// through the handle. Two handles are equal when they name the same element (its accessibility-bus
// name and object path); `hash()` is derived from the same two and is stable for the element's life.
class AXElement {
public:
    static constexpr double defaultMessagingTimeout = 0.25; // seconds

    AXElement() = default; // a null element: every call through it fails with invalidUIElement
    // `backendRef` lets the back end that made the element find its own object again.
    AXElement(QString busName, QString path, pid_t pid, std::shared_ptr<void> backendRef = {});

    bool isNull() const { return !handle_; }
    QString busName() const;
    QString path() const;
    pid_t pid() const; // the owning process, known without asking the application; 0 when null
    std::uint64_t hash() const;

    // Seconds; 0 or less restores the default.
    void setMessagingTimeout(double seconds) const;
    double messagingTimeout() const;

    void* backendRef() const;

    friend bool operator==(const AXElement& a, const AXElement& b);
    friend bool operator!=(const AXElement& a, const AXElement& b) { return !(a == b); }

private:
    struct Handle;
    std::shared_ptr<Handle> handle_;
};

// A stable 64-bit hash of an element's name on its bus (FNV-1a over bus name and path).
std::uint64_t axElementHash(const QString& busName, const QString& path);

template <> struct std::hash<AXElement> {
    std::size_t operator()(const AXElement& element) const noexcept { return element.hash(); }
};
