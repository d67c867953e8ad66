#pragma once

#include "ui/menubar/PopoverContent.h"

#include <QWidget>

// A plain 360 x 600 surface in place of the popover's real content until that view exists.
class PlaceholderPopoverContent final : public QWidget, public PopoverContent {
    Q_OBJECT
public:
    explicit PlaceholderPopoverContent(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void render() override { ++renders_; }
    void refreshTiles() override { ++tileRefreshes_; }
    void setAccessibilityBannerVisible(bool visible) override { bannerVisible_ = visible; }

    int renders() const { return renders_; }
    int tileRefreshes() const { return tileRefreshes_; }
    bool bannerVisible() const { return bannerVisible_; }

private:
    int renders_ = 0;
    int tileRefreshes_ = 0;
    bool bannerVisible_ = false;
};
