#pragma once

// Moves of top-level windows as the X server tells them (the window manager's frames and windows
// without one, on every screen): what AT-SPI does not tell, since a window the window manager
// moves sends no accessibility event. On a connection of its own; unavailable without X.
class AtspiWindowWatch {
public:
    AtspiWindowWatch();
    ~AtspiWindowWatch();
    AtspiWindowWatch(const AtspiWindowWatch&) = delete;
    AtspiWindowWatch& operator=(const AtspiWindowWatch&) = delete;

    // The connection's file descriptor to wait on; -1 when the server could not be watched.
    int fd() const;
    // Takes every event that came: whether one told of a top-level window moving, being resized,
    // shown, hidden or made.
    bool drain();
    // The connection broke: nothing is told from now on.
    bool broken() const;

private:
    struct Connection;
    Connection* connection_ = nullptr;
};
