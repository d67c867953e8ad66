#include "GalleryCheck.h"

// What the gallery check lets pass, each with its reason. An excuse is for a text its view means to
// cut or to fade, never for one that merely does not fit. (A text field's placeholder and the faded
// wordmark, an image, are not texts the check reads.)
//
// Row: fault, area, picture, text (wildcards; empty for any), disabled controls only, reason, and
// the view's class when the row is that view's alone.
const std::vector<GalleryExcuse>& galleryExcuses() {
    using F = GalleryFault;
    // clang-format off
    static const std::vector<GalleryExcuse> table = {
        // Everywhere.
        {F::faint, {}, {}, {}, true,
         QStringLiteral("a disabled control is drawn faded so it reads as unavailable")},
        {F::faint, {}, {}, QStringLiteral("\u2022"), false,
         QStringLiteral("a list's bullet is a mark in its measure's colour; the text beside it carries "
                        "the words")},

        // design
        {F::elided, QStringLiteral("design"), QStringLiteral("brand-label-*"), {}, false,
         QStringLiteral("the brand label's own picture shows its tail truncation (a row cap, one row)")},

        // mainwindow
        {F::faint, QStringLiteral("recaps"), QStringLiteral("daily*"), QStringLiteral("\u2605"), false,
         QStringLiteral("the standout card's swatch carries a star as a mark; the card's title says what "
                        "it marks")},
        {F::elided, QStringLiteral("mainwindow"), QStringLiteral("*log*"),
         QStringLiteral("Given last quarter's numbers*"), false,
         QStringLiteral("a log row shows at most two lines of its prompt; a longer prompt ends in \u2026"),
         QStringLiteral("QListView")},
        {F::faint, {}, {}, QStringLiteral("\u2014"), false,
         QStringLiteral("a day of the week's mural without tiles shows a quiet dash in its panel; the count "
                        "under it (\"off\" or 0) says it"),
         QStringLiteral("DayBlockView")},

        // menubar, popover
        {F::elided, QStringLiteral("popover"), QStringLiteral("banner-long-verdict-*"),
         QStringLiteral("ORDER FROM CHAOS AND THEN SOME MORE ORDER FROM EVEN MORE CHAOS"), false,
         QStringLiteral("the milestone banner's verdict is one line cut at its tail; this picture shows a "
                        "verdict too long for it")},

        // reports, measures, recaps
        {F::elided, QStringLiteral("measures"), QStringLiteral("trend-arrows-*"),
         QStringLiteral("Strategic quantitative reasoning"), false,
         QStringLiteral("a trend row's name is cut at the tail of its 205 pt label, whole in its tooltip; "
                        "the ribbon and the arrow leave no more room at the larger text sizes")},

        // sharing, shareflows, expand
        {F::faint, QStringLiteral("share"), QStringLiteral("weekly-*"), QStringLiteral("\u2014"), false,
         QStringLiteral("a day without shares shows a placeholder dash in its block; the count under it "
                        "says it")},

        // tiles
        {F::elided, QStringLiteral("tiles"), QStringLiteral("popover-*"),
         QStringLiteral("I'm planning a product launch*"), false,
         QStringLiteral("the detail popover's quote box stops after six lines; a longer prompt ends "
                        "in \u2026")},
        {F::elided, QStringLiteral("tiles"), QStringLiteral("streak-*"),
         QStringLiteral("One missed day a week is forgiven*"), false,
         QStringLiteral("the streak's break note stops after two lines; a longer note ends in \u2026")},
    };
    // clang-format on
    return table;
}
