#pragma once

#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

// The screens in screen coordinates: points, origin at the bottom-left of the primary screen, y up.
// The first screen is the primary one (the "first" and the "main" screen alike).
struct ScreenInfo {
    QRectF frame;
    QRectF visibleFrame;         // without panels and docks
    double devicePixelRatio = 1; // device pixels per point
};

class ScreenGeometry {
public:
    virtual ~ScreenGeometry() = default;

    // A snapshot, safe to take on any thread; empty when there is no display.
    virtual std::vector<ScreenInfo> screens() const = 0;
    // Whether positions of other applications' elements can be known (not on Wayland).
    virtual bool globalPositionsAvailable() const = 0;

    std::optional<ScreenInfo> primaryScreen() const;

    // Accessibility coordinates (primary's top-left, y down) and screen coordinates, both in
    // points, flip about the primary screen's height. Without a screen nothing converts.
    std::optional<QRectF> screenRectFromAccessibility(const QRectF& rect) const;
    // Qt's global coordinates (logical pixels, top-left of the virtual desktop, y down) to screen
    // coordinates and back, for windows placed beside another application's element.
    std::optional<QRectF> screenRectFromQt(const QRectF& rect) const;
    std::optional<QRectF> qtRectFromScreen(const QRectF& rect) const;

    // The display's geometry: Qt's screens, re-read on the GUI thread whenever they change, unless
    // a test installed another.
    static std::shared_ptr<ScreenGeometry> current();
    static void install(std::shared_ptr<ScreenGeometry> geometry);

protected:
    // Where the primary screen's top-left lies in Qt's global coordinates.
    virtual QPointF primaryQtOrigin() const { return {}; }
};

// A fixed set of screens (for tests and for the accessibility back end's own conversions).
class FixedScreenGeometry : public ScreenGeometry {
public:
    explicit FixedScreenGeometry(std::vector<ScreenInfo> screens, bool globalPositions = true)
        : screens_(std::move(screens)), globalPositions_(globalPositions) {}
    std::vector<ScreenInfo> screens() const override { return screens_; }
    bool globalPositionsAvailable() const override { return globalPositions_; }

private:
    std::vector<ScreenInfo> screens_;
    bool globalPositions_;
};
