#include "ScoreMomentOverlays.h"

#include "GlyphBurstOverlay.h"
#include "TileShowerOverlay.h"

#include "Platform/windowing/Windowing.h"

#include <QObject>
#include <QTimer>

namespace {

class UnavailableOverlays final : public ScoreMomentOverlays {
public:
    void lightUp(const Burst&, std::function<void()> done) override { complete(0, std::move(done)); }
    // Calls `done` after `ms` unless stopped or replaced first.
    void complete(int ms, std::function<void()> done) {
        const quint64 started = ++generation_;
        QTimer::singleShot(ms, &context_, [this, started, done = std::move(done)] {
            if (started == generation_ && done)
                done();
        });
    }
    void showShower(const ScreenInfo&, GlyphMorph::Celebration, const BrandColor&, bool) override {}
    void stop() override { ++generation_; }

private:
    QObject context_; // a pending completion dies with the overlays
    quint64 generation_ = 0;
};

// The burst over the glyph and the shower over its screen, each where a compositor runs.
class DesktopOverlays final : public ScoreMomentOverlays {
public:
    // One frame clock for both, so their frames are painted together.
    DesktopOverlays(std::shared_ptr<ScreenGeometry> screens, std::shared_ptr<Windowing> windowing)
        : frames_(std::make_shared<OverlayFrameClock>()), burst_(screens, windowing, frames_),
          shower_(std::move(screens), std::move(windowing), frames_) {}
    void lightUp(const Burst& burst, std::function<void()> done) override {
        burst_.lightUp(burst, std::move(done));
    }
    void showShower(const ScreenInfo& screen, GlyphMorph::Celebration reason, const BrandColor& lens,
                    bool reduced) override {
        shower_.show(screen, reason, lens, reduced);
    }
    void stop() override {
        burst_.stop();
        shower_.stop();
    }

private:
    std::shared_ptr<OverlayFrameClock> frames_;
    GlyphBurstOverlay burst_;
    TileShowerOverlay shower_;
};

} // namespace

std::shared_ptr<ScoreMomentOverlays> ScoreMomentOverlays::unavailable() {
    return std::make_shared<UnavailableOverlays>();
}

std::shared_ptr<ScoreMomentOverlays> ScoreMomentOverlays::desktop(std::shared_ptr<ScreenGeometry> screens,
                                                                  std::shared_ptr<Windowing> windowing) {
    return std::make_shared<DesktopOverlays>(std::move(screens), std::move(windowing));
}
