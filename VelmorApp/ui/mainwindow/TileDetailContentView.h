#pragma once

#include "core/TileDetailPopover.h"

#include <QWidget>

class BrandLabel;

// What the tile detail popover shows, 340 wide, as tall as its contents: for a prompt, when it was
// sent, the day's-best badge, the prompt (six lines at most) and what the scorer saw; for a rewrite,
// the lens chip, the text that was sent and the user's own draft (cut at 220 characters). Every
// `apply` sets whatever the other layout changes, so earlier details never show through.
class TileDetailContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 340;
    static constexpr int quoteLines = 6;
    static constexpr qsizetype draftLimit = 220;

    explicit TileDetailContentView(QWidget* parent = nullptr);

    void apply(const TileDetailPopover::Detail& detail);

    // The lens names of the chip (its own table; other keys show as given).
    static QString lensLabel(const QString& measure);
    // The draft as shown: trimmed, and past 220 user-perceived characters cut, trimmed again, "…".
    static QString shownDraft(const QString& original);

    BrandLabel* whenLabel() const { return whenLabel_; }
    BrandLabel* bestBadge() const { return bestBadge_; }
    BrandLabel* textBlock() const { return textBlock_; }
    BrandLabel* noteLabel() const { return noteLabel_; }
    BrandLabel* rationale() const { return rationale_; }
    QWidget* lensChip() const { return lensChip_; }
    QWidget* lensDot() const { return lensDot_; }
    BrandLabel* lensName() const { return lensName_; }
    QWidget* quoteBox() const { return quoteBox_; }

    QSize sizeHint() const override;

private:
    void applyRewrite(const TileDetailPopover::RewriteInfo& rewrite, const QString& dayName,
                      const QString& time);
    void setLower(const std::optional<QString>& heading, const QString& text, bool muted);

    BrandLabel* whenLabel_;
    BrandLabel* bestBadge_;
    BrandLabel* textBlock_;
    BrandLabel* noteLabel_;
    BrandLabel* rationale_;
    QWidget* lensChip_;
    QWidget* lensDot_;
    BrandLabel* lensName_;
    QWidget* quoteBox_;
    QWidget* noteBlock_;
};
