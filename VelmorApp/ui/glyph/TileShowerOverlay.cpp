#include "TileShowerOverlay.h"

#include "GlyphPanel.h"
#include "TileShower.h"
#include "TileShowerView.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/windowing/Windowing.h"

#include <utility>

TileShowerOverlay::TileShowerOverlay(std::shared_ptr<ScreenGeometry> screens,
                                     std::shared_ptr<Windowing> windowing,
                                     std::shared_ptr<OverlayFrameClock> frames, QObject* parent)
    : QObject(parent), screens_(std::move(screens)), windowing_(std::move(windowing)),
      frames_(frames ? std::move(frames) : std::make_shared<OverlayFrameClock>()) {}

TileShowerOverlay::~TileShowerOverlay() {
    stop();
}

void TileShowerOverlay::show(const ScreenInfo& screen, GlyphMorph::Celebration reason, const BrandColor& lens,
                             bool reduced) {
    if (reduced)
        return; // a shower already falling is left alone
    stop();
    if (!windowing_->available() || !windowing_->compositorActive())
        return; // nothing translucent can show
    QRandomGenerator& random = random_ ? *random_ : *QRandomGenerator::global();
    panel_ = std::make_unique<GlyphPanel>(screens_, windowing_, GlyphPanel::Level::overlay);
    panel_->setHasShadow(false);
    panel_->setFrame(screen.frame);
    auto* view = new TileShowerView(TileShower(reason, lens, screen.frame.size(), random));
    view->resize(screen.frame.size().toSize());
    panel_->setContentView(view);
    view_ = view;
    panel_->orderFront();
    clock_.start();
    QPointer<TileShowerOverlay> self(this);
    listening_ = frames_->subscribe([self] {
        if (self)
            self->tick();
    });
}

void TileShowerOverlay::stop() {
    if (listening_)
        frames_->unsubscribe(*std::exchange(listening_, std::nullopt));
    if (panel_) {
        panel_->orderOut();
        panel_.reset();
    }
}

TileShowerView* TileShowerOverlay::view() const {
    return static_cast<TileShowerView*>(view_.data());
}

void TileShowerOverlay::tick() {
    const double seconds = double(clock_.nsecsElapsed()) / 1e9;
    if (seconds >= TileShower::lifetime || !view_) {
        stop();
        return;
    }
    view()->render(seconds);
}
