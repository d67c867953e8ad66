#pragma once

#include "ui/design/BrandColor.h"

#include <QString>

class BrandLabel;
class QWidget;

// The label styles the Measures page and its deck share. Sizes follow the text-size setting as it is
// when the label is made.
namespace MeasurePageText {

// A one-line eyebrow showing its text upper-cased: 11 medium, `gray500`.
BrandLabel* eyebrow(const QString& text);
// A wrapping body paragraph: 13 regular in the colour given.
BrandLabel* body(const QString& text, const BrandColor& color);
// A layer-backed circle of the colour.
QWidget* colorDot(double diameter, const BrandColor& color);

} // namespace MeasurePageText
