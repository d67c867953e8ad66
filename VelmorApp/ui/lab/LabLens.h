#pragma once

#include "lab/ThinkingLabComputer.h"
#include "ui/design/BrandColor.h"

#include <QString>

// How the lab's views name and colour the four lenses.
namespace LabLens {

// "Information", "Task", "Breadth", "Quantitative".
QString longLabel(ThinkingLabComputer::Lens lens);
// "Info", "Task", "Breadth", "Quant".
QString shortLabel(ThinkingLabComputer::Lens lens);
// The one-line explanation the legend and the answer buttons show.
QString description(ThinkingLabComputer::Lens lens);
// The lens colour of its measure key.
const BrandColor& color(ThinkingLabComputer::Lens lens);
// The lens colour as text: its shade that reads on the lab's surface (the light tints do not).
BrandColor textColor(ThinkingLabComputer::Lens lens);

} // namespace LabLens
