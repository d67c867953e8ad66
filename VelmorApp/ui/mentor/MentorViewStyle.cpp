#include "MentorViewStyle.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"

#include <QLabel>
#include <QVBoxLayout>

namespace MentorViewStyle {

QLabel* label(const QString& text, double baseSize, int weight, const BrandColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Service replies are shown as typed: markup never renders and loads nothing.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(QuorrinBrand::systemFont(QuorrinBrand::scaled(baseSize), weight));
    setAdaptiveTextColor(label, color);
    return label;
}

QLabel* wrappingLabel(const QString& text, double baseSize, int weight, const BrandColor& color,
                      QWidget* parent) {
    QLabel* wrapping = label(text, baseSize, weight, color, parent);
    wrapping->setWordWrap(true);
    return wrapping;
}

QLabel* kicker(const BrandColor& color, QWidget* parent) {
    return label(QStringLiteral("PONDREL"), kickerSize, 500, color, parent);
}

QVBoxLayout* stack(QWidget* view, int spacing, QMargins insets) {
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(insets);
    layout->setSpacing(spacing);
    return layout;
}

void addLeading(QVBoxLayout* stack, QWidget* row) {
    stack->addWidget(row, 0, Qt::AlignLeft);
}

} // namespace MentorViewStyle
