#include "ui/sharing/MenuShareSheet.h"

void MenuShareSheet::present(const ShareItem& item, const ShareAnchor& anchor) {
    auto* picker = new SharePicker(item, deps_);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->popupAt(anchor);
}
