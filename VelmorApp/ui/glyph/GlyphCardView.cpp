#include "GlyphCardView.h"

GlyphCardView::GlyphCardView(QWidget* parent) : HintRootView(parent) {
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void GlyphCardView::setArrange(Arrange arrange) {
    arrange_ = std::move(arrange);
    updateGeometry();
    rearrange();
}

void GlyphCardView::rearrange() {
    if (arrange_)
        arrange_(width(), true);
}

QSize GlyphCardView::sizeHint() const {
    const int w = minimumWidth() > 0 ? minimumWidth() : 200;
    return {w, heightForWidth(w)};
}

int GlyphCardView::heightForWidth(int width) const {
    return arrange_ ? arrange_(width, false) : 0;
}

void GlyphCardView::resizeEvent(QResizeEvent* event) {
    HintRootView::resizeEvent(event);
    rearrange();
}
