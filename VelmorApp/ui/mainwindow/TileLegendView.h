#pragma once

#include <QWidget>

// The larger tile legend: what a tile means, the four lens colours by name and the pending look.
// Nothing shows it yet; it is ready for a place that explains the wall.
class TileLegendView : public QWidget {
    Q_OBJECT
public:
    explicit TileLegendView(QWidget* parent = nullptr);
};
