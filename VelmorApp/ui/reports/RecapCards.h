#pragma once

#include "recaps/RecapInsights.h"
#include "ui/design/BrandColor.h"

#include <QString>

class QVBoxLayout;
#include <utility>
#include <vector>

class BrandLabel;
class QWidget;

// Pieces both recap pages build alike: labels in the system font (sizes follow the text-size
// setting), hairlines, cards, the legend, the pattern and carry-forward cards.
namespace RecapCards {

BrandColor white(double alpha);
BrandColor withAlpha(const BrandColor& color, double alpha);
BrandLabel* label(const QString& text, double size, int weight, const BrandColor& color, double kern = 0);
BrandLabel* wrapping(const QString& text, double size, int weight, const BrandColor& color);
QWidget* hairline();
// A plain view with an adaptive background and corner radius.
QWidget* card(const BrandColor& background, double radius);
// The surface card with the gray200 border.
QWidget* borderedCard();
// A bordered card of tiles: `eyebrow` and "EACH TILE IS ONE PROMPT" above whatever the caller adds
// to the returned column.
QVBoxLayout* tileWallCard(QWidget*& card, const QString& eyebrow);
// A border resolved once, when the card is built.
void fixedBorder(QWidget* view, const BrandColor& color, double alpha, double width);
// The four lens swatches with their names in capitals, in the order given.
QWidget* legend(const std::vector<std::pair<QString, const BrandColor*>>& items);
// The dark pattern card; `pill` (may be null) sits level with the kicker on the right.
QWidget* patternCard(const RecapInsights::PatternHeadline& headline, QWidget* pill);
QWidget* carryForwardCard(const RecapInsights::CarryForward& carry);

} // namespace RecapCards
