#pragma once

#include "HintRootView.h"

#include <functional>

// A glyph card's root: its children stand where `arrange` puts them for a width, and its height is
// what `arrange` answers, so the card's fitting height is heightForWidth(its width).
class GlyphCardView : public HintRootView {
    Q_OBJECT
public:
    // Places the children when `apply`; answers the height the card needs at `width`.
    using Arrange = std::function<int(int width, bool apply)>;

    explicit GlyphCardView(QWidget* parent = nullptr);

    void setArrange(Arrange arrange);
    // Places the children again (what a resize does).
    void rearrange();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Arrange arrange_;
};
