#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

// The product mark's artwork in one 100 × 100 box (x right, y down, centre (50, 50)): a network of
// 26 dots joined by 40 lines, and one stroked icon per measure. Constants, built on first use; Qt
// Core only, so the artwork generator draws the same mark.
namespace GlyphMarkData {

struct Node {
    double x = 0;
    double y = 0;
    double r = 0;
};

struct Icon {
    double width = 0;    // line width in mark units
    QStringList strokes; // open paths of absolute M, L, C and Z commands; stroke 0 leads
};

const std::vector<Node>& nodes();
// Undirected, as pairs of node indices, in their fixed order.
const std::vector<std::pair<int, int>>& edges();
// By measure key: "information_management" a list, "task_management" gears, "breadth_of_approach"
// arrows, "quantitative" a calculator.
const std::map<QString, Icon>& icons();

} // namespace GlyphMarkData
