#pragma once

#include "OverlayFrameClock.h"
#include "ScoreMomentOverlays.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class GlyphPanel;
class MorphView;
class ScreenGeometry;
class Windowing;

// The score moment over the glyph: a small click-through overlay centred on the mark that hosts a
// MorphView, drives it every 16 ms on the media clock for the moment's 3250 ms, then closes and
// calls `done`. Without a compositor nothing shows and `done` runs on the next turn of the event
// loop. A new moment replaces a running one, whose `done` is then never called. Main thread.
class GlyphBurstOverlay : public QObject {
    Q_OBJECT
public:
    // `frames` ticks it (a clock of its own when null).
    GlyphBurstOverlay(std::shared_ptr<ScreenGeometry> screens, std::shared_ptr<Windowing> windowing,
                      std::shared_ptr<OverlayFrameClock> frames = nullptr, QObject* parent = nullptr);
    ~GlyphBurstOverlay() override;

    void lightUp(const ScoreMomentOverlays::Burst& burst, std::function<void()> done);
    // Ends the running moment at once without calling its `done`; idle, it does nothing.
    void stop();
    // One frame.
    void tick();

    bool isRunning() const { return running_; }
    GlyphPanel* panel() const { return panel_.get(); }
    MorphView* view() const;
    double total() const { return total_; }

    // Tests seed the sparks and drive the media clock (milliseconds since some start).
    void setRandomForTesting(QRandomGenerator* random) { random_ = random; }
    void setMediaTimeForTesting(std::function<double()> now) { mediaTime_ = std::move(now); }

private:
    double now() const;

    std::shared_ptr<ScreenGeometry> screens_;
    std::shared_ptr<Windowing> windowing_;
    std::unique_ptr<GlyphPanel> panel_;
    QPointer<QWidget> view_;
    std::shared_ptr<OverlayFrameClock> frames_;
    std::optional<OverlayFrameClock::Token> listening_;
    QElapsedTimer clock_;
    std::function<double()> mediaTime_;
    QRandomGenerator* random_ = nullptr;
    bool running_ = false;
    double start_ = 0;
    double total_ = 0;
    std::function<void()> done_;
    quint64 generation_ = 0; // a completion queued for the next turn acts only while current
};
