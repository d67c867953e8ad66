#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

// A prompt as a log row shows it: at most two wrapped lines, the second cut with "…" when text
// remains. Only the start of a long prompt is laid out (two lines' worth), so a 50,000-character
// prompt costs what a short one does. Plain Qt text layout: safe on worker threads.
namespace LogPromptText {

// Lines the text takes at `width` in `font`, counted up to two (0 for an empty text).
int lineCount(const QString& text, const QFont& font, double width);

// The same for many texts in one font and width: Latin text is measured from a table of character
// widths, and shaped only when it comes within a tenth of the row's width; other scripts are shaped.
class LineCounter {
public:
    LineCounter(const QFont& font, double width);
    ~LineCounter();
    LineCounter(const LineCounter&) = delete;
    LineCounter& operator=(const LineCounter&) = delete;
    int count(const QString& text);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The rows shown, at most two; the last ends in "…" when the text goes on.
QStringList displayedRows(const QString& text, const QFont& font, double width);

// The line height of the rows: the font's ascent, descent and leading, rounded up.
int lineHeight(const QFont& font);

} // namespace LogPromptText
