#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// A row of the trend arrows panel that takes every press inside it, whatever child is under the
// pointer, and reports its measure key.
class MeasureRowTappableView final : public QWidget {
    Q_OBJECT
public:
    MeasureRowTappableView(QString dimensionKey, std::function<void(const QString&)> onTap,
                           QWidget* parent = nullptr);

    const QString& dimensionKey() const { return dimensionKey_; }

    // Children added later pass their presses to the row as well.
    void takeEveryPress();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString dimensionKey_;
    std::function<void(const QString&)> onTap_;
};
