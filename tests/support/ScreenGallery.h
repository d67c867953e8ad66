#pragma once

// Gallery pictures of the test desktop's screen, where another process draws the views: the texts it
// shows are found through the accessibility bus (where the bus places them) and checked on the
// screen's own pixels, as the gallery check does with the in-process pictures.

#include "support/AtspiReader.h"
#include "support/GalleryCheck.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

// The texts below `root` that show on the screen inside `area` (screen coordinates), placed in a
// picture of `area` (its top left at 0, 0): the name of every showing label, button, list or menu
// item, link and heading, and the contents of text fields, each in its extents. An ancestor that
// hides part of one cuts it, unless the ancestor scrolls that way (what it holds runs past it there,
// as a scroll area's content does); a label whose text ends in "…" where its name goes on is cut
// too. Texts that cross the edge of `area` belong to no part of the picture and are left out.
// Popups of the same application (a menu, the popover) are no children of it on the bus: the windows
// of the objects that showed since `atspi.watchShowing()` are read too.
std::vector<PaintedText> screenTexts(AtspiReader& atspi, const AtspiObject& root, const QRect& area);

// Saves `picture` (a grab of part of the screen) as build/ui-gallery/<area>/<name>.png, checks the
// texts found in it and prints its line; a fault fails the running test. Fails too when no text was
// found, since the check would have read nothing.
GalleryCheckResult saveScreenGallery(const QImage& picture, const std::vector<PaintedText>& texts,
                                     const QString& area, const QString& name);
