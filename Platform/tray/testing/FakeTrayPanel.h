#pragma once

#include "Platform/tray/TrayPanel.h"

#include <QList>

// The panel as a test describes it; the rectangles asked about are kept.
class FakeTrayPanel final : public TrayPanel {
public:
    std::optional<QColor> trayForeground() override { return foreground; }
    std::optional<double> ringLuminance(const QRect& rect) override {
        ringsAsked.append(rect);
        return luminance;
    }
    bool topBarAlwaysDark() override { return gnome; }

    std::optional<QColor> foreground;
    std::optional<double> luminance;
    bool gnome = false;
    QList<QRect> ringsAsked;
};
