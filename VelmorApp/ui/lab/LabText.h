#pragma once

#include "ui/design/BrandColor.h"

#include <QString>

class BrandLabel;
class QWidget;

// The lab's text builders. Each makes a new view styled at the current text size (so a changed
// setting shows at the next page); every text is plain.
namespace LabText {

// A wrapping label of `size` (before text scaling) and weight in `color`.
BrandLabel* label(const QString& text, double size, int weight, const BrandColor& color, bool wraps);

// The question (16 semibold), the hint or body (12.5) and the caption (11.5).
BrandLabel* question(const QString& text);
BrandLabel* body(const QString& text);
BrandLabel* caption(const QString& text);
// The insight box: `primarySoft`, rounded 8, a `teal` bar down its leading edge, the text inset
// 14 at the sides and 9 above and below.
QWidget* insight(const QString& text);
// The verdict pill: rounded 13, in the fixed colours of a hit or a miss.
QWidget* pill(const QString& text, bool hit);

} // namespace LabText
