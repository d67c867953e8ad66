#pragma once

#include "ui/design/BrandColor.h"

#include <QFont>
#include <QString>

class BrandLabel;
class QWidget;

// The onboarding screens' shared look: scaled system fonts and the label and panel shapes they
// repeat.
namespace OnboardingStyle {

// A system font of `base` points times the text-size factor.
QFont brandFont(double base, int weight = 400, bool italic = false);
BrandColor withAlpha(const BrandColor& color, double alpha);
// A label; wrapping when `wrapWidth` > 0, at most `maxLines` rows (0: any).
BrandLabel* label(const QString& text, const QFont& font, const BrandColor& color, int wrapWidth = 0,
                  int maxLines = 0);
// A rounded panel with a background and an optional 1 pt border that follow the appearance.
void panel(QWidget* view, const BrandColor& background, const BrandColor* border, double radius);

} // namespace OnboardingStyle
