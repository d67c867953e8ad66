#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class BrandLabel;

// A small rounded tag: neutral (no state), positive (true) or negative (false). Its fill is the
// colour of the appearance it was made in; its text follows appearance changes. With `onClick` set
// it shows the pointing hand and a press calls it.
class LabChip final : public QWidget {
    Q_OBJECT
public:
    LabChip(const QString& text, std::optional<bool> state, QWidget* parent = nullptr);

    void setOnClick(std::function<void()> onClick);
    bool isClickable() const { return bool(onClick_); }
    BrandLabel* label() const { return label_; }
    QString text() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    BrandLabel* label_;
    std::function<void()> onClick_;
};
