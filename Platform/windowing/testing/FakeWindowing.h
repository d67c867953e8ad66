#pragma once

#include "Platform/windowing/Windowing.h"

#include <map>
#include <optional>

// Windowing on the test's word: set `isAvailable` and the compositor, read back the input shapes
// each window was given (nullopt: reset to the whole window). Compositor changes reach observers
// on the main thread, like the real ones.
class FakeWindowing final : public Windowing {
public:
    bool available() override { return isAvailable; }
    bool compositorActive() override { return isAvailable && compositor; }
    bool setInputShape(WId window, const QRegion& region) override {
        if (!isAvailable || refuseShapes || window == 0)
            return false;
        inputShapes[window] = region;
        return true;
    }
    bool resetInputShape(WId window) override {
        if (!isAvailable || refuseShapes || window == 0)
            return false;
        inputShapes[window] = std::nullopt;
        return true;
    }

    // A compositor comes or goes; observers hear of a change only.
    void setCompositorActive(bool active) {
        if (active == compositor)
            return;
        compositor = active;
        postCompositorChange(active);
    }

    bool isAvailable = true;
    bool compositor = false;
    bool refuseShapes = false;
    std::map<WId, std::optional<QRegion>> inputShapes;
};
