#include "Platform/tray/TrayPanel.h"

#include <gtest/gtest.h>

TEST(TrayPanel, TheRingsLuminanceIsTheMedianOfItsPixels) {
    struct Case {
        const char* name;
        std::vector<quint32> pixels;
        std::optional<double> median;
    };
    const Case cases[] = {
        {"no pixels", {}, std::nullopt},
        {"black", {0x000000}, 0.0},
        {"white", {0xFFFFFF, 0xFFFFFF}, 1.0},
        // A dark panel with a light icon edge bleeding into a few ring pixels stays dark.
        {"mostly dark", {0x202020, 0x202020, 0x202020, 0xFFFFFF, 0xF0F0F0}, 0x20 / 255.0},
        {"pure green weighs most", {0x00FF00}, 0.7152},
    };
    for (const Case& c : cases) {
        const std::optional<double> median = medianLuminance(c.pixels);
        ASSERT_EQ(median.has_value(), c.median.has_value()) << c.name;
        if (median) {
            EXPECT_NEAR(*median, *c.median, 1e-6) << c.name;
        }
    }
}
