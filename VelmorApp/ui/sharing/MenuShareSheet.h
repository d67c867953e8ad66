#pragma once

#include "ui/sharing/SharePicker.h"

// The share sheet of the application: a SharePicker per share, deleted when it closes.
class MenuShareSheet final : public ShareSheet {
public:
    MenuShareSheet() = default;
    explicit MenuShareSheet(SharePicker::Dependencies dependencies) : deps_(std::move(dependencies)) {}
    void present(const ShareItem& item, const ShareAnchor& anchor) override;

private:
    SharePicker::Dependencies deps_;
};
