#pragma once

// The design tests' names for the shared view-test support.
#include "support/UiTestSupport.h"

inline FakeAppearance& designAppearance() {
    return uiAppearance();
}

using DesignTest = UiTest;

// build/ui-gallery/design/<name>.png.
inline void saveGallery(QWidget* widget, const QString& name) {
    saveGallery(widget, QStringLiteral("design"), name);
}
