#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>

// The score moment's display link: one 16 ms precise timer for every overlay that is playing, so
// the burst's and the shower's frames are rendered in the same turn and painted together rather
// than one overlay's paint delaying the other's tick. It runs only while someone listens. Main
// thread.
class OverlayFrameClock : public QObject {
    Q_OBJECT
public:
    using Token = int;
    static constexpr int interval = 16; // milliseconds

    explicit OverlayFrameClock(QObject* parent = nullptr);

    Token subscribe(std::function<void()> tick);
    // Safe from inside a tick and for a token already gone.
    void unsubscribe(Token token);
    bool isRunning() const { return timer_.isActive(); }

private:
    void tick();

    QTimer timer_;
    std::map<Token, std::function<void()>> listeners_;
    Token next_ = 1;
};
