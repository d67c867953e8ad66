#pragma once

#include "ui/design/BrandButton.h"

#include <functional>

// A brand button that calls a closure when clicked. Its look comes from the brand's button styles;
// while disabled it is drawn faded, unless it is marked as the answer given.
class LabButton final : public BrandButton {
    Q_OBJECT
public:
    explicit LabButton(const QString& title, QWidget* parent = nullptr);

    std::function<void()> onClick;

    // Colours the title (a tint of the brand button only reaches mask images). After the style.
    void setTitleColor(const BrandColor& color);
    // The answer given: `primarySoft` fill, `primary` border, never faded.
    void setMarked();
    bool isMarked() const { return marked_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void fire();
    void applyEnabledLook();

    bool marked_ = false;
};
