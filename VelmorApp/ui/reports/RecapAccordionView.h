#pragma once

#include "recaps/RecapInsights.h"
#include "ui/design/BrandColor.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/FocusableWidget.h"

#include <QPointer>
#include <vector>

class QAbstractButton;
class QVariantAnimation;

// One lens of a recap: a 52 px header (colour dot, name, role pill, share, chevron) over a body with
// the observation, an optional example card and an optional next move. The header (an accessible
// button), Return, Enter and Space toggle it; the body's height animates and the page around it is
// laid out every frame, so the cards below move with it. Collapsed it is exactly the header.
class RecapAccordionView final : public FocusableWidget {
    Q_OBJECT
public:
    enum class Cadence { daily, weekly };
    static constexpr int headerHeight = 52;
    static constexpr int animationMs = 220;

    RecapAccordionView(const RecapInsights::LensSummary& lens, Cadence cadence, bool initiallyExpanded,
                       QWidget* parent = nullptr);
    ~RecapAccordionView() override;

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded, bool animated);
    bool accessibilityPerformPress() override;

    // The header's share text: "<n> prompts · <p>%" and, past ±4 points, "  +5%" / "  −7%".
    static std::vector<BrandLabel::Run> shareRuns(const RecapInsights::LensSummary& lens);
    // The pill's text for a role at a cadence.
    static QString pillText(RecapInsights::LensRole role, Cadence cadence);
    // The colour with red, green and blue × 0.55, opaque.
    static QColor darkerVariant(const QColor& color);

    QAbstractButton* header() const { return header_; }
    QWidget* body() const { return body_; }
    QString chevronText() const;

private:
    QWidget* statusPill();
    QWidget* exampleCard(const std::optional<QString>& promptText, const QString& rationale);
    QWidget* nextMoveRow(const QString& text);
    void relayoutHost();

    RecapInsights::LensSummary lens_;
    Cadence cadence_;
    QAbstractButton* header_ = nullptr;
    QWidget* body_ = nullptr;
    BrandLabel* chevron_ = nullptr;
    QPointer<QVariantAnimation> animation_;
    bool expanded_ = false;
};
