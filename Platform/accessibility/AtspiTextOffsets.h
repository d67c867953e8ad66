#pragma once

#include <QString>

#include <optional>
#include <vector>

// How offsets into an element's value line up with the offsets its application counts. The value is
// what "AXValue" reads and what AXTextRange counts in: UTF-16 units, each embedded object (U+FFFC in
// the application's text) replaced by its own value, a run of embedded objects joined with line feeds.
// The application counts over its own text: in characters (code points) as AT-SPI defines them and
// Chromium does, or in UTF-16 units as Qt's bridge does; an embedded object is one either way.
class AtspiTextOffsets {
public:
    enum class Unit { codePoints, utf16 };

    // `text` as the application hands it over and the `characterCount` it reports for it (which tells
    // its unit); `embedded`: the value of each embedded object in order (absent ones read as empty),
    // or none to keep U+FFFC as a character of its own.
    AtspiTextOffsets(const QString& text, int characterCount,
                     const std::optional<std::vector<QString>>& embedded = std::nullopt);

    // The unit a count of `text` in `characterCount` reveals; code points when it reveals neither
    // (the text changed between the two reads).
    static Unit unitFor(const QString& text, int characterCount);

    Unit unit() const { return unit_; }
    const QString& value() const { return value_; }

    // The application's offset of a range's start (rounded down to a whole character or embedded
    // object) or end (rounded up) at `valueOffset`. Past the end of the value is past the end of the
    // text by as much; a negative offset stays as it is.
    qint64 startToApplication(qint64 valueOffset) const;
    qint64 endToApplication(qint64 valueOffset) const;
    // The value offset of a range's start or end at the application's `offset`, alike.
    qint64 startToValue(qint64 offset) const;
    qint64 endToValue(qint64 offset) const;

private:
    struct Span {
        qint64 begin; // in the value
        qint64 end;
    };

    Unit unit_;
    QString value_;
    std::vector<Span> spans_; // one per application offset, in order
};
