#pragma once

#include "GlyphMorph.h"
#include "OverlayFrameClock.h"

#include "ui/design/BrandColor.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <memory>
#include <optional>

class GlyphPanel;
class ScreenGeometry;
class TileShowerView;
class Windowing;
struct ScreenInfo;

// The full-screen tile shower: a click-through overlay over the field's screen whose tiles fall
// for 3.6 s. Without a compositor (nothing translucent can show) and with reduced motion it shows
// nothing. Frames come from a 16 ms precise timer, times from the media clock. Main thread.
class TileShowerOverlay : public QObject {
    Q_OBJECT
public:
    // `frames` ticks it (a clock of its own when null).
    TileShowerOverlay(std::shared_ptr<ScreenGeometry> screens, std::shared_ptr<Windowing> windowing,
                      std::shared_ptr<OverlayFrameClock> frames = nullptr, QObject* parent = nullptr);
    ~TileShowerOverlay() override;

    void show(const ScreenInfo& screen, GlyphMorph::Celebration reason, const BrandColor& lens, bool reduced);
    void stop();

    bool isFalling() const { return panel_ != nullptr; }
    GlyphPanel* panel() const { return panel_.get(); }
    TileShowerView* view() const;
    // Tests seed the tiles.
    void setRandomForTesting(QRandomGenerator* random) { random_ = random; }

private:
    void tick();

    std::shared_ptr<ScreenGeometry> screens_;
    std::shared_ptr<Windowing> windowing_;
    std::unique_ptr<GlyphPanel> panel_;
    QPointer<QWidget> view_;
    std::shared_ptr<OverlayFrameClock> frames_;
    std::optional<OverlayFrameClock::Token> listening_;
    QElapsedTimer clock_;
    QRandomGenerator* random_ = nullptr;
};
