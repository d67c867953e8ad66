#include "GalleryCheck.h"

// What the gallery check lets pass, each with its reason. An excuse is for a text its view means to
// cut or to fade, never for one that merely does not fit.
const std::vector<GalleryExcuse>& galleryExcuses() {
    static const std::vector<GalleryExcuse> table = {
        // Everywhere.
        {GalleryFault::faint, {}, {}, {}, true, QStringLiteral("a disabled control is drawn faded so it reads as unavailable")},

        // design
        {GalleryFault::elided, QStringLiteral("design"), QStringLiteral("brand-label-*"), {}, false,
         QStringLiteral("the brand label's own picture shows its tail truncation (a row cap, one row)")},

        // glyph

        // lab

        // mainwindow

        // mentor

        // menubar, popover

        // onboarding

        // panels, settings

        // reports, measures, recaps

        // sharing, shareflows, expand

        // tiles
    };
    return table;
}
