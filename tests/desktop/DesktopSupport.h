#pragma once

#include "Platform/accessibility/Accessibility.h"
#include "support/RequiredPrograms.h"

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const AXTextRange& range, std::ostream* os) {
    *os << '{' << range.location << ", " << range.length << '}';
}

namespace desktop {

// Why the desktop cannot be used here (a component is not installed, with its package), or none when it can.
std::optional<QString> missingComponent();

// Points this process (and what it starts) at the test desktop's display; false without one.
bool enterTestDisplay();

// Why Chromium cannot be driven here (the desktop is incomplete or Chromium is not installed), or none.
std::optional<QString> chromiumMissing();

// Runs the main thread's events until `done` holds or `timeout` passes; answers `done()`.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// The first element at or below `root` (depth-first, `maxDepth` levels) that `match` accepts.
std::optional<AXElement> findElement(Accessibility& ax, const AXElement& root,
                                     const std::function<bool(const AXElement&)>& match, int maxDepth = 12);
QString textAttribute(Accessibility& ax, const AXElement& element, const QString& attribute);

// US-layout keycodes of the letters and the space, for typing prompts with XTest.
const std::map<QChar, uint8_t>& usKeycodes();

// The chat fixture program on the test desktop (Qt on xcb, accessibility on).
class ChatFixture {
public:
    // `extraEnvironment`: NAME=VALUE pairs (for instance a scale factor).
    explicit ChatFixture(const QStringList& extraEnvironment = {});
    ~ChatFixture();

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    QRect field() const { return field_; } // the prompt field, Qt global coordinates
    double ratio() const { return ratio_; }

    // Sends one command and waits for its "ok".
    bool command(const QString& line);
    // Sends one command and answers the line it printed that starts with `answer` (empty when none).
    QString ask(const QString& line, const QString& answer);
    QProcess& process() { return process_; }

private:
    bool readUntil(const QString& prefix, std::chrono::milliseconds timeout);

    QProcess process_;
    pid_t pid_ = 0;
    QRect field_;
    double ratio_ = 1;
    QString matched_; // the last line readUntil stopped at
};

} // namespace desktop
