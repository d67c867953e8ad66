#include "ScoreMomentOverlays.h"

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

// The shower on screen. The burst has no window of its own yet: with a compositor it takes the
// moment's full length (so the card opens, and the shower ends, when they would), without one it
// completes on the next turn.
class DesktopOverlays final : public ScoreMomentOverlays {
public:
    DesktopOverlays(std::shared_ptr<ScreenGeometry> screens, std::shared_ptr<Windowing> windowing)
        : windowing_(windowing), shower_(std::move(screens), std::move(windowing)) {}
    void lightUp(const Burst&, std::function<void()> done) override {
        const bool shows = windowing_->available() && windowing_->compositorActive();
        burst_.complete(shows ? int(GlyphMorph::timeline().total()) : 0, std::move(done));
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
    std::shared_ptr<Windowing> windowing_;
    UnavailableOverlays burst_;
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
