#include "GlyphBurstOverlay.h"

#include "GlyphMarkData.h"
#include "GlyphPanel.h"
#include "MorphView.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/windowing/Windowing.h"

#include <utility>

GlyphBurstOverlay::GlyphBurstOverlay(std::shared_ptr<ScreenGeometry> screens,
                                     std::shared_ptr<Windowing> windowing,
                                     std::shared_ptr<OverlayFrameClock> frames, QObject* parent)
    : QObject(parent), screens_(std::move(screens)), windowing_(std::move(windowing)),
      frames_(frames ? std::move(frames) : std::make_shared<OverlayFrameClock>()) {
    clock_.start();
}

GlyphBurstOverlay::~GlyphBurstOverlay() {
    stop();
}

double GlyphBurstOverlay::now() const {
    return mediaTime_ ? mediaTime_() : double(clock_.nsecsElapsed()) / 1e6;
}

MorphView* GlyphBurstOverlay::view() const {
    return static_cast<MorphView*>(view_.data());
}

void GlyphBurstOverlay::lightUp(const ScoreMomentOverlays::Burst& burst, std::function<void()> done) {
    stop();
    const quint64 started = generation_;
    if (!windowing_->available() || !windowing_->compositorActive()) {
        // Nothing translucent can show: the moment is over at once, on the next turn.
        QTimer::singleShot(0, this, [this, started, done = std::move(done)] {
            if (started == generation_ && done)
                done();
        });
        return;
    }
    const GlyphMorph::Timeline& timeline = GlyphMorph::timeline();
    const double cover = burst.cover;
    panel_ = std::make_unique<GlyphPanel>(screens_, windowing_, GlyphPanel::Level::overlay);
    panel_->setHasShadow(false);
    panel_->setFrame(
        QRectF(burst.markCenter.x() - cover / 2, burst.markCenter.y() - cover / 2, cover, cover));
    auto* view = new MorphView(burst.markPt, burst.reduced ? 1.0 : 1.5, burst.color, burst.reduced,
                               GlyphMorph::burstPlan(burst.strength, burst.markPt), burst.dimension, random_);
    view->resize(int(cover), int(cover));
    panel_->setContentView(view);
    view_ = view;
    panel_->orderFront();

    done_ = std::move(done);
    total_ = timeline.total();
    start_ = now();
    running_ = true;
    view->render(0.0);
    if (!burst.reduced)
        view->startSparks(timeline.forwardEnd / 1000);
    view->startBloom(total_ / 1000);
    QPointer<GlyphBurstOverlay> self(this);
    listening_ = frames_->subscribe([self] {
        if (self)
            self->tick();
    });
}

void GlyphBurstOverlay::stop() {
    ++generation_;
    if (listening_)
        frames_->unsubscribe(*std::exchange(listening_, std::nullopt));
    running_ = false;
    done_ = nullptr;
    if (panel_) {
        panel_->orderOut();
        panel_.reset();
    }
}

void GlyphBurstOverlay::tick() {
    if (!running_)
        return;
    const double elapsed = now() - start_;
    if (elapsed >= total_ || !view_) {
        // Idle before `done`, so `done` may start another moment.
        std::function<void()> done = std::move(done_);
        stop();
        if (done)
            done();
        return;
    }
    view()->render(elapsed);
}
