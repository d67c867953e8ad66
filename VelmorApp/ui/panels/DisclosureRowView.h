#pragma once

#include "ui/design/FocusableWidget.h"

#include <functional>

// A row that leads somewhere else: a press anywhere in it (or Return, Enter or Space with the
// keyboard focus) calls onTap. It shows the pointing hand.
class DisclosureRowView final : public FocusableWidget {
    Q_OBJECT
public:
    explicit DisclosureRowView(QWidget* parent = nullptr);

    std::function<void()> onTap;

    bool accessibilityPerformPress() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
