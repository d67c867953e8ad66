#pragma once

// The check every gallery picture passes: no text cut to "…" or clipped, none fainter than 3:1
// against what the picture shows behind it, unless the table of excuses says why.
//
// Texts are the visible labels of the pictured widget tree (QLabel and its subclasses, BrandLabel),
// the titles of buttons, the items of menus, the text of text fields (never a placeholder), the lines
// a text edit shows, and whatever a PaintedTextSource view or a PaintedItemTextSource delegate lists.
// A text counts as cut when
// - it ends in "…" and its whole text does not: the whole text is the label's accessible name, or,
//   without one, that of its nearest named ancestor when the name starts with what the label shows
//   (a view that cuts a label's text to fit keeps the whole text for assistive technologies), or
//   what a view lists as the whole of a text it shows cut;
// - a BrandLabel or BrandButton reports its text cut;
// - its text needs more width than the label or field has (one line), more height, or more than the
//   room a view paints it in;
// - an ancestor, or the view that paints it, hides part of it, however much: a scroll area's viewport
//   only hides it without cutting it the ways the area scrolls (not where its bar is turned off,
//   unless the area keeps its content at a size of its own that its owner moves). A text scrolled
//   more than half out of sight is left out: too little of it shows to measure.
// Its contrast is the WCAG ratio between its text colour (the colour it is drawn in when the
// picture shows it there, else the ink farthest from the background) and the colour most of its
// text area shows.

#include "ui/design/PaintedTexts.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

enum class GalleryFault { elided, faint };

// One row of the excuse table: a fault the check lets pass, where, and why. `area`, `picture`, `text`
// and `kind` (the view's class) are wildcard patterns ("*" any); an empty one matches everything.
// `disabledOnly` limits the row to disabled controls.
struct GalleryExcuse {
    GalleryFault fault;
    QString area;
    QString picture;
    QString text;
    bool disabledOnly = false;
    QString reason;
    QString kind;
};

// The one table (GalleryExcuses.cpp).
const std::vector<GalleryExcuse>& galleryExcuses();

struct GalleryCheckResult {
    int labels = 0;                       // texts checked (excused ones not counted)
    int elided = 0;                       // of those, cut
    std::optional<double> lowestContrast; // of those; none when there were none to measure
    QStringList failures;                 // one message per fault
    QString line;                         // "gallery check: <area>/<picture>: ..."
};

// The check of `root` pictured as `picture` (its grab, device pixels), without reporting.
GalleryCheckResult inspectGalleryPicture(const QWidget* root, const QImage& picture, const QString& area,
                                         const QString& name,
                                         const std::vector<GalleryExcuse>& excuses = galleryExcuses());
// The same over texts a picture that is not a widget's shows (rectangles in the picture's pixels).
GalleryCheckResult inspectGalleryTexts(const std::vector<PaintedText>& texts, const QImage& picture,
                                       const QString& area, const QString& name,
                                       const std::vector<GalleryExcuse>& excuses = galleryExcuses());

// Where a gallery picture is written: build/ui-gallery/<area>/<name>.png (PONDREL_BUILD_DIR's when
// set), its folder made. A name is one picture: a second write of it in this process, or in another
// test of the same ctest run, fails the running test.
QString galleryPicturePath(const QString& area, const QString& name);

// Prints the result's line and fails the running test once per fault.
void reportGalleryCheck(const GalleryCheckResult& result);
// The line of a picture the check cannot see into, with the reason.
void reportUncheckedGalleryPicture(const QString& area, const QString& name, const QString& reason);

// The WCAG 2 contrast ratio of two opaque colours (1 ... 21).
double contrastRatio(const QColor& a, const QColor& b);
