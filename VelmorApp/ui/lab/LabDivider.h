#pragma once

#include <QWidget>

// A dashed rule one pixel high, 3 on and 3 off, in `gray200`.
class LabDivider final : public QWidget {
    Q_OBJECT
public:
    explicit LabDivider(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {0, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
