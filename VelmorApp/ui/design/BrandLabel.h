#pragma once

#include "ui/design/BrandColor.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

// A text label of styled runs, each with its own font, brand colour and letter spacing, laid out as
// one paragraph flow (a "\n" in a run breaks the line). Text is always plain: markup shows as typed.
//
// Wrapping is off by default: each line keeps to one row. `maximumLines` (0: no limit) caps the rows
// shown; whenever text does not fit, the last row shown is cut at a character boundary and ends in
// "…" (tail truncation, also for a single row too wide for the label). Colours resolve at paint in
// the label's effective appearance, so a light/dark switch repaints them right.
//
// Sizing: `sizeHint` is the text's natural width (capped at `preferredMaxLayoutWidth` when wrapping)
// by the height of the rows shown; with wrapping on the label has a height for width. An empty
// label keeps the height of one row of its first run's font (of the widget's font without runs).
// Its accessible role is static text, named by the plain text unless an accessible name is set.
class BrandLabel : public QWidget {
    Q_OBJECT
public:
    struct Run {
        QString text;
        QFont font;
        BrandColor color;
        // Device-independent pixels added after every character (0 keeps the font's own spacing).
        double letterSpacing = 0;
    };

    explicit BrandLabel(QWidget* parent = nullptr);
    BrandLabel(const QString& text, const QFont& font, const BrandColor& color, QWidget* parent = nullptr);
    ~BrandLabel() override;

    void setRuns(std::vector<Run> runs);
    const std::vector<Run>& runs() const { return runs_; }
    // One run.
    void setText(const QString& text, const QFont& font, const BrandColor& color);
    // The runs' text joined, as given.
    QString text() const;

    // Horizontal (left, centre, right) and vertical (top, centre, bottom); default left | top.
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    // Wraps at word boundaries (inside a word only when the word alone is too wide).
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool on);
    int maximumLines() const { return maximumLines_; }
    void setMaximumLines(int lines);
    // The width a wrapping label asks for in its size hint; 0: its natural width.
    int preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(int width);

    // What the label shows at its current width: the rows joined by "\n", "…" where text was cut.
    QString displayedText() const;
    int displayedLineCount() const;
    bool isTruncated() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Laid;
    const Laid& laidOut(int contentWidth) const;
    void changed();

    std::vector<Run> runs_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap_ = false;
    int maximumLines_ = 0;
    int preferredMaxLayoutWidth_ = 0;
    mutable std::vector<std::unique_ptr<Laid>> laid_; // most recent first
};
