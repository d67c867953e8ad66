#pragma once

#include "GlyphMorph.h"

#include "ui/design/BrandColor.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ScreenGeometry;
class Windowing;
struct ScreenInfo;

// The two windows of the score moment as the prompt widget drives them: the burst over the glyph
// and the full-screen tile shower. Main thread.
class ScoreMomentOverlays {
public:
    struct Burst {
        QPointF markCenter; // the glyph's centre, screen coordinates
        double markPt = 17;
        double cover = 102; // side of the square canvas
        BrandColor color;
        QString dimension;
        std::optional<double> strength; // 0...1
        bool reduced = false;
    };

    virtual ~ScoreMomentOverlays() = default;

    // Starts a burst, replacing a running one (whose `done` is then never called). `done` runs once
    // the burst has played in full, after the overlay is idle again.
    virtual void lightUp(const Burst& burst, std::function<void()> done) = 0;
    virtual void showShower(const ScreenInfo& screen, GlyphMorph::Celebration reason, const BrandColor& lens,
                            bool reduced) = 0;
    // Ends both at once, calling no `done`.
    virtual void stop() = 0;

    // What a desktop without a compositor shows: nothing. A burst completes on the next turn of the
    // event loop, the shower does nothing.
    static std::shared_ptr<ScoreMomentOverlays> unavailable();
    // The desktop's: the burst and the tile shower where a compositor runs; without one as above.
    static std::shared_ptr<ScoreMomentOverlays> desktop(std::shared_ptr<ScreenGeometry> screens,
                                                        std::shared_ptr<Windowing> windowing);
};
