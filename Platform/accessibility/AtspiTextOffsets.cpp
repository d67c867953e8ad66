#include "AtspiTextOffsets.h"

#include <algorithm>

namespace {

constexpr QChar objectReplacement(0xFFFC);

bool pairAt(const QString& text, qsizetype i) {
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
}

qint64 codePointCount(const QString& text) {
    qint64 count = 0;
    for (qsizetype i = 0; i < text.size(); i += pairAt(text, i) ? 2 : 1)
        ++count;
    return count;
}

} // namespace

AtspiTextOffsets::Unit AtspiTextOffsets::unitFor(const QString& text, int characterCount) {
    if (characterCount == codePointCount(text))
        return Unit::codePoints;
    if (characterCount == text.size())
        return Unit::utf16;
    return Unit::codePoints;
}

AtspiTextOffsets::AtspiTextOffsets(const QString& text, int characterCount,
                                   const std::optional<std::vector<QString>>& embedded)
    : unit_(unitFor(text, characterCount)) {
    std::size_t next = 0;
    bool previousEmbedded = false;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == objectReplacement && embedded) {
            if (previousEmbedded)
                value_ += QLatin1Char('\n');
            const qint64 begin = value_.size();
            if (next < embedded->size())
                value_ += (*embedded)[next];
            ++next;
            spans_.push_back({begin, value_.size()});
            previousEmbedded = true;
            ++i;
            continue;
        }
        previousEmbedded = false;
        const qsizetype width = pairAt(text, i) ? 2 : 1;
        const qint64 begin = value_.size();
        value_ += text.mid(i, width);
        if (unit_ == Unit::utf16) {
            for (qsizetype k = 0; k < width; ++k)
                spans_.push_back({begin + k, begin + k + 1});
        } else {
            spans_.push_back({begin, begin + width});
        }
        i += width;
    }
}

qint64 AtspiTextOffsets::startToApplication(qint64 valueOffset) const {
    if (valueOffset < 0)
        return valueOffset;
    if (valueOffset > value_.size())
        return qint64(spans_.size()) + valueOffset - value_.size();
    // The first span not wholly before the offset: the one it falls in, or the next.
    const auto first = std::find_if(spans_.begin(), spans_.end(), [valueOffset](const Span& span) {
        return !(span.end <= valueOffset && span.begin < valueOffset);
    });
    return first - spans_.begin();
}

qint64 AtspiTextOffsets::endToApplication(qint64 valueOffset) const {
    if (valueOffset < 0)
        return valueOffset;
    if (valueOffset > value_.size())
        return qint64(spans_.size()) + valueOffset - value_.size();
    // Past every span not wholly after the offset: the one it falls in is taken whole.
    const auto after = std::find_if(spans_.begin(), spans_.end(), [valueOffset](const Span& span) {
        return span.begin > valueOffset || (span.begin == valueOffset && span.end > valueOffset);
    });
    return after - spans_.begin();
}

qint64 AtspiTextOffsets::startToValue(qint64 offset) const {
    const auto count = qint64(spans_.size());
    if (offset < 0)
        return offset;
    if (offset >= count)
        return value_.size() + offset - count;
    return spans_[std::size_t(offset)].begin;
}

qint64 AtspiTextOffsets::endToValue(qint64 offset) const {
    const auto count = qint64(spans_.size());
    if (offset <= 0)
        return offset;
    if (offset > count)
        return value_.size() + offset - count;
    return spans_[std::size_t(offset - 1)].end;
}
