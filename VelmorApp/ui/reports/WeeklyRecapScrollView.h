#pragma once

#include "recaps/RecapInsights.h"
#include "recaps/WeeklyRecapComputer.h"
#include "ui/design/BrandColor.h"

#include <QWidget>
#include <functional>

class BrandButton;
class QScrollArea;
class QVBoxLayout;
class RecapWeeklyMuralView;

// One finished week read back: header, the week's mural, the pattern card with its shift pill, three
// highlights, the rewrite line, the lenses and the carry-forward, over an action bar that shares the
// week. It renders what it is given and never refreshes. The three stored actions are held for the
// host and never called here; the share button runs the flow set with setShareFlow.
class WeeklyRecapScrollView final : public QWidget {
    Q_OBJECT
public:
    using ShareFlow = std::function<void(WeeklyRecapScrollView& page, BrandButton& button)>;

    WeeklyRecapScrollView(RecapInsights::Weekly snapshot, std::function<void()> onShare,
                          std::function<void()> onCarryForward, std::function<void()> onClose,
                          QWidget* parent = nullptr);
    ~WeeklyRecapScrollView() override;

    // The flow "Share your week →" starts; empty: the button does nothing.
    static void setShareFlow(ShareFlow flow);
    void shareTapped();
    // The week's link-preview card as base64 PNG (its file removed), none when drawing or reading
    // it fails ("weekly-share: OG render failed — ..." in the log).
    static std::optional<QString> renderWeeklyOGCardBase64(const WeeklyRecap& recap);

    // "Tue" for a day key in the system locale; empty when the key does not parse.
    static QString weekdayDisplay(const QString& isoDate);
    // The shift pill's text; empty when the shift shows no pill.
    static QString shiftPillText(const WeeklyShiftAnnotation& shift);

    const RecapInsights::Weekly& snapshot() const { return snapshot_; }
    QScrollArea* scrollArea() const { return scrollArea_; }
    QVBoxLayout* contentStack() const { return contentStack_; }
    BrandButton* shareButton() const { return shareButton_; }
    RecapWeeklyMuralView* mural() const { return mural_; }

private:
    void buildScrollContent();
    QWidget* buildHeader();
    QWidget* buildMuralCard();
    QWidget* makeShiftPill();
    QWidget* buildHighlightsRow();
    QWidget* highlightCard(const QString& label, const QString& value, const QString& detail,
                           const BrandColor& accent);
    QWidget* buildRewriteLineCard(const QString& line);

    RecapInsights::Weekly snapshot_;
    std::function<void()> onShare_, onCarryForward_, onClose_;
    QScrollArea* scrollArea_ = nullptr;
    QVBoxLayout* contentStack_ = nullptr;
    QWidget* actionBar_ = nullptr;
    BrandButton* shareButton_ = nullptr;
    RecapWeeklyMuralView* mural_ = nullptr;
};
