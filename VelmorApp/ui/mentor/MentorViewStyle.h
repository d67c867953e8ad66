#pragma once

#include "ui/design/BrandColor.h"

#include <QMargins>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

// The look every mentor panel view shares: the "PONDREL" kicker, plain-text labels in the brand's
// system font at sizes that follow the text-size setting, and one vertical stack of rows.
namespace MentorViewStyle {

// Base sizes, multiplied by the text-size factor where a font is built.
constexpr double kickerSize = 11;
constexpr double bodySize = 13;
constexpr double smallSize = 11;
constexpr double chipSize = 10.5;

// A one-line plain-text label; its colour follows the appearance.
QLabel* label(const QString& text, double baseSize, int weight, const BrandColor& color, QWidget* parent);
// A plain-text label that wraps over as many lines as it needs.
QLabel* wrappingLabel(const QString& text, double baseSize, int weight, const BrandColor& color,
                      QWidget* parent);
// "PONDREL", 11 medium.
QLabel* kicker(const BrandColor& color, QWidget* parent);
// The view's one stack, pinned to its edges; insets 14 unless given.
QVBoxLayout* stack(QWidget* view, int spacing, QMargins insets = QMargins(14, 14, 14, 14));
// Adds a row that keeps to the leading edge at its own width.
void addLeading(QVBoxLayout* stack, QWidget* row);

} // namespace MentorViewStyle
