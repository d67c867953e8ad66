#include "FadingLabel.h"

#include "ui/design/BrandControls.h"

#include <QPainter>
#include <QStyle>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

FadingLabel::FadingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void FadingLabel::setOpacity(double opacity) {
    if (fade_) {
        QVariantAnimation* running = fade_;
        fade_ = nullptr;
        running->stop();
    }
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
}

void FadingLabel::fadeTo(double target, double seconds, std::function<void()> done) {
    if (fade_) {
        QVariantAnimation* previous = fade_;
        fade_ = nullptr;
        previous->stop();
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(opacity_);
    animation->setEndValue(std::clamp(target, 0.0, 1.0));
    animation->setDuration(int(std::lround(seconds * 1000)));
    animation->setEasingCurve(brandEaseInOut());
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation, done = std::move(done)] {
        // A fade replaced by a later one is stopped too, and says nothing.
        if (fade_ != animation)
            return;
        fade_ = nullptr;
        if (done)
            done();
    });
    fade_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void FadingLabel::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0 || text().isEmpty())
        return;
    QPainter painter(this);
    painter.setOpacity(opacity_);
    int flags = int(QStyle::visualAlignment(layoutDirection(), alignment()));
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), text(), foregroundRole());
}
