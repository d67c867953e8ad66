#pragma once

#include "ui/design/BrandButton.h"

// The filled call to action of the expanded wall: 32 px high, radius 8, a white semibold 13 pt title
// (60 % white while disabled) on the brand colour, its hover shade while the pointer is over it and
// the application is active, grey while disabled. Changing the title or the enabled state restyles it.
class PrimaryActionButton final : public BrandButton {
    Q_OBJECT
public:
    static constexpr int fixedHeight = 32;
    static constexpr int extraWidth = 32;

    explicit PrimaryActionButton(const QString& title = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    bool isHovering() const { return isHovering_; }
    // The background the button has now.
    BrandColor currentBackground() const;

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restyle();
    void setHovering(bool hovering);

    bool isHovering_ = false;
};
