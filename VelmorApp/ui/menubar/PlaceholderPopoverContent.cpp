#include "PlaceholderPopoverContent.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"

PlaceholderPopoverContent::PlaceholderPopoverContent(QWidget* parent) : QWidget(parent) {
    setFixedSize(360, 600);
    setAdaptiveColors(this, QuorrinBrand::surface(), std::nullopt);
}
