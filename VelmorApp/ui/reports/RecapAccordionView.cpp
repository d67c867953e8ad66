#include "ui/reports/RecapAccordionView.h"

#include "Platform/foundation/Localization.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandControls.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cstdlib>

namespace {

using QuorrinBrand::scaled;
using QuorrinBrand::systemFont;

// The clickable header row: a button (so screen readers get a named, pressable button) whose
// children paint everything.
class AccordionHeader final : public QAbstractButton {
public:
    explicit AccordionHeader(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

BrandLabel* label(const QString& text, double size, int weight, const BrandColor& color, double kern = 0) {
    auto* l = new BrandLabel;
    l->setRuns({{text, systemFont(scaled(size), weight), color, kern}});
    return l;
}

BrandLabel* wrapping(std::vector<BrandLabel::Run> runs) {
    auto* l = new BrandLabel;
    l->setRuns(std::move(runs));
    l->setWordWrap(true);
    return l;
}

QWidget* hairline(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    setAdaptiveColors(line, QuorrinBrand::gray200(), std::nullopt);
    return line;
}

} // namespace

RecapAccordionView::RecapAccordionView(const RecapInsights::LensSummary& lens, Cadence cadence,
                                       bool initiallyExpanded, QWidget* parent)
    : FocusableWidget(parent), lens_(lens), cadence_(cadence) {
    setAdaptiveColors(this, QuorrinBrand::surface(), QuorrinBrand::gray200());
    Layer* layer = Layer::ensure(this);
    layer->setCornerRadius(8);
    layer->setBorderWidth(1);
    layer->setMasksToBounds(true);
    layer->setFocusRingRadius(8);
    // Its height is its height for its width: a size hint would measure a wrapping observation as
    // one line, and capping the accordion there cuts the body short.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header.
    header_ = new AccordionHeader(this);
    header_->setFixedHeight(headerHeight);
    const QString a11y = L10n::text("recap.accordion.a11y", "%1, %2 prompts, %3 percent — tap to expand",
                                    "VoiceOver label for a recap accordion header. Args: lens name, prompt "
                                    "count, share percent.");
    header_->setAccessibleName(a11y.arg(lens_.displayName).arg(lens_.promptCount).arg(lens_.sharePercent));
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(18, 0, 18, 0);
    row->setSpacing(0);
    auto* dot = new QWidget(header_);
    dot->setFixedSize(12, 12);
    setAdaptiveColors(dot, QuorrinBrand::measureColor(lens_.dimension), std::nullopt);
    Layer::ensure(dot)->setCornerRadius(4);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    auto* title = label(lens_.displayName, 15, 600, QuorrinBrand::textOnLight());
    title->setMaximumLines(1);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMinimumWidth(40);
    row->addWidget(title, 1, Qt::AlignVCenter);
    row->addSpacing(10);
    row->addWidget(statusPill(), 0, Qt::AlignVCenter);
    row->addSpacing(10);
    row->addStretch(0);
    auto* share = new BrandLabel(header_);
    share->setRuns(shareRuns(lens_));
    row->addWidget(share, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    chevron_ = new BrandLabel(header_);
    chevron_->setFixedWidth(18);
    chevron_->setAlignment(Qt::AlignCenter);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    for (QWidget* child : header_->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(header_);
    connect(header_, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_, true); });

    // Body.
    body_ = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(hairline(body_));
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(22, 18, 22, 20);
    inner->setSpacing(0);
    inner->addWidget(wrapping({{lens_.observation, systemFont(scaled(13)), QuorrinBrand::textOnLight()}}));
    if (lens_.example && !lens_.example->isEmpty()) {
        inner->addSpacing(12);
        inner->addWidget(exampleCard(lens_.examplePrompt, *lens_.example));
    }
    if (lens_.nextMove && !lens_.nextMove->isEmpty()) {
        inner->addSpacing(14);
        inner->addWidget(nextMoveRow(*lens_.nextMove));
    }
    bodyLayout->addLayout(inner);
    outer->addWidget(body_);

    setExpanded(initiallyExpanded, false);
}

RecapAccordionView::~RecapAccordionView() = default;

QString RecapAccordionView::chevronText() const {
    return chevron_->text();
}

std::vector<BrandLabel::Run> RecapAccordionView::shareRuns(const RecapInsights::LensSummary& lens) {
    const QFont bold = systemFont(scaled(13), 600);
    std::vector<BrandLabel::Run> runs{
        {QString::number(lens.promptCount) + QStringLiteral(" prompts"), bold, QuorrinBrand::textOnLight()},
        {QStringLiteral(" \u00B7 "), systemFont(scaled(13)), QuorrinBrand::textMuted()},
        {QString::number(lens.sharePercent) + QStringLiteral("%"), bold, QuorrinBrand::textOnLight()},
    };
    if (lens.deltaPP && std::llabs(*lens.deltaPP) > 4) {
        const bool up = *lens.deltaPP > 0;
        runs.push_back({QStringLiteral("  ") + (up ? QStringLiteral("+") : QStringLiteral("\u2212")) +
                            QString::number(std::llabs(*lens.deltaPP)) + QStringLiteral("%"),
                        bold, up ? QuorrinBrand::measureTextColor(lens.dimension) : QuorrinBrand::gray500()});
    }
    return runs;
}

QString RecapAccordionView::pillText(RecapInsights::LensRole role, Cadence cadence) {
    switch (role) {
    case RecapInsights::LensRole::strongest:
        return cadence == Cadence::daily ? QStringLiteral("STRONGEST TODAY")
                                         : QStringLiteral("STRONGEST THIS WEEK");
    case RecapInsights::LensRole::present:
        return QStringLiteral("PRESENT");
    case RecapInsights::LensRole::growingEdge:
        return QStringLiteral("GROWING EDGE");
    }
    return {};
}

QColor RecapAccordionView::darkerVariant(const QColor& color) {
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return QuorrinBrand::textOnLight().light;
    return QColor::fromRgbF(float(rgb.redF() * 0.55), float(rgb.greenF() * 0.55), float(rgb.blueF() * 0.55),
                            1);
}

QWidget* RecapAccordionView::statusPill() {
    auto* pill = new QWidget(header_);
    const BrandColor lensColor = QuorrinBrand::measureColor(lens_.dimension);
    auto withAlpha = [](const BrandColor& c, double a) {
        QColor l = c.light, d = c.dark;
        l.setAlphaF(float(a));
        d.setAlphaF(float(a));
        return BrandColor{l, d};
    };
    // The darker variant reads on the light tint; on the dark one it all but vanishes (1.8:1), where
    // the lens colour itself is the shade that reads.
    auto darker = [](const BrandColor& c) { return BrandColor{darkerVariant(c.light), c.dark}; };
    BrandColor background = QuorrinBrand::gray100(), text = QuorrinBrand::textMuted();
    if (lens_.role == RecapInsights::LensRole::strongest) {
        background = withAlpha(lensColor, 0.18);
        text = darker(lensColor);
    } else if (lens_.role == RecapInsights::LensRole::growingEdge) {
        background = withAlpha(QuorrinBrand::coral(), 0.18);
        text = darker(QuorrinBrand::coral());
    }
    setAdaptiveColors(pill, background, std::nullopt);
    Layer::ensure(pill)->setCornerRadius(12);
    auto* layout = new QHBoxLayout(pill);
    layout->setContentsMargins(10, 4, 10, 4);
    auto* l = label(pillText(lens_.role, cadence_), 11, 500, text, 1.4);
    l->setObjectName(QStringLiteral("rolePill"));
    layout->addWidget(l);
    return pill;
}

QWidget* RecapAccordionView::exampleCard(const std::optional<QString>& promptText, const QString& rationale) {
    auto* card = new QWidget(body_);
    card->setObjectName(QStringLiteral("exampleCard"));
    setAdaptiveColors(card, QuorrinBrand::gray50(), std::nullopt);
    Layer::ensure(card)->setCornerRadius(8);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(14, 12, 14, 12);
    stack->setSpacing(6);
    stack->addWidget(label(QStringLiteral("WHERE IT SHOWED UP"), 11, 500, QuorrinBrand::textMuted(), 1.6));
    const QString trimmed = promptText.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) {
        QFont italic = systemFont(scaled(13));
        italic.setItalic(true);
        stack->addWidget(wrapping({{QStringLiteral("\u201C") + trimmed + QStringLiteral("\u201D"), italic,
                                    QuorrinBrand::textOnLight()}}));
        stack->addSpacing(10 - 6);
        stack->addWidget(label(QStringLiteral("WHY THIS LANDED"), 11, 500, QuorrinBrand::textMuted(), 1.6));
    }
    stack->addWidget(wrapping({{rationale, systemFont(scaled(13)), QuorrinBrand::textOnLight()}}));
    return card;
}

QWidget* RecapAccordionView::nextMoveRow(const QString& text) {
    auto* row = new QWidget(body_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* arrow = label(QStringLiteral("\u2192"), 15, 600, QuorrinBrand::primary());
    arrow->setMinimumWidth(18); // wider at the largest text, never cut to "…"
    layout->addWidget(arrow, 0, Qt::AlignTop);
    const QString lead = cadence_ == Cadence::daily ? QStringLiteral("CARRY INTO TOMORROW: ")
                                                    : QStringLiteral("CARRY INTO NEXT WEEK: ");
    auto* move = wrapping({{lead, systemFont(scaled(13), 600), QuorrinBrand::textOnLight()},
                           {text, systemFont(scaled(13)), QuorrinBrand::textOnLight()}});
    move->setObjectName(QStringLiteral("nextMove"));
    layout->addWidget(move, 1);
    return row;
}

void RecapAccordionView::setExpanded(bool expanded, bool animated) {
    expanded_ = expanded;
    chevron_->setRuns({{expanded ? QStringLiteral("\u02C5") : QStringLiteral("\u203A"),
                        systemFont(scaled(22), 600), QuorrinBrand::textMuted()}});
    if (animation_)
        animation_->stop();
    const int from = body_->isVisible() ? body_->height() : 0;
    if (!animated || !isVisible()) {
        body_->setMinimumHeight(0);
        body_->setMaximumHeight(QWIDGETSIZE_MAX);
        body_->setVisible(expanded);
        relayoutHost();
        return;
    }
    body_->setMaximumHeight(QWIDGETSIZE_MAX);
    // The body's height at its width: its size hint measures a wrapping observation as one line, so
    // the animation would end short and the layout jump to the real height afterwards.
    const int target = expanded ? body_->heightForWidth(width()) : 0;
    body_->setVisible(true);
    body_->setFixedHeight(from);
    auto* animation = new QVariantAnimation(this);
    animation_ = animation;
    animation->setDuration(animationMs);
    animation->setEasingCurve(brandEaseInOut());
    animation->setStartValue(from);
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        body_->setFixedHeight(value.toInt());
        relayoutHost();
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        body_->setMinimumHeight(0);
        body_->setMaximumHeight(QWIDGETSIZE_MAX);
        body_->setVisible(expanded_);
        relayoutHost();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool RecapAccordionView::accessibilityPerformPress() {
    setExpanded(!expanded_, true);
    return true;
}

void RecapAccordionView::relayoutHost() {
    updateGeometry();
    if (QWidget* host = parentWidget(); host && host->layout())
        host->layout()->activate();
}
