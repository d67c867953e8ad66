#include "LabBar.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/lab/LabPainting.h"

#include <QPainter>

#include <algorithm>

LabBar::LabBar(std::int64_t have, std::int64_t need, QWidget* parent)
    : QWidget(parent), have_(have), need_(need) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(int(trackHeight));
}

double LabBar::fraction() const {
    if (need_ < 1)
        return 0;
    return std::clamp(double(have_) / double(need_), 0.0, 1.0);
}

QRectF LabBar::trackRect() const {
    const double w = std::min<double>(width(), maxTrackWidth);
    return {0, height() - trackHeight, w, trackHeight};
}

QRectF LabBar::fillRect() const {
    QRectF r = trackRect();
    r.setWidth(r.width() * fraction());
    return r;
}

void LabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const EffectiveAppearance a = AppAppearance::effectiveAppearance(this);
    LabPainting::fillRoundedRect(p, trackRect(), 4, QuorrinBrand::gray200().resolve(a));
    LabPainting::fillRoundedRect(p, fillRect(), 4, QuorrinBrand::primary().resolve(a));
}
