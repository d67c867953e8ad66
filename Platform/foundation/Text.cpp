#include "Text.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace Text {

namespace {

bool isRegionalIndicator(const QString& text, qsizetype position) {
    if (position < 0 || position + 1 >= text.size() || !text.at(position).isHighSurrogate())
        return false;
    const char32_t c = QChar::surrogateToUcs4(text.at(position), text.at(position + 1));
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// The end of every grapheme cluster, in order. Qt 6.4 pairs the regional indicators of a flag
// wrongly when an emoji stands right before them, so inside a run of indicators the breaks are
// placed here: after every second one.
std::vector<qsizetype> clusterEnds(const QString& text) {
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype position = finder.toNextBoundary(); position != -1; position = finder.toNextBoundary())
        ends.push_back(position);

    for (qsizetype start = 0; start < text.size();) {
        if (!isRegionalIndicator(text, start)) {
            ++start;
            continue;
        }
        qsizetype end = start;
        while (isRegionalIndicator(text, end))
            end += 2;
        std::erase_if(ends, [&](qsizetype p) { return p > start && p < end; });
        for (qsizetype p = start + 4; p < end; p += 4)
            ends.push_back(p);
        start = end;
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

} // namespace

qsizetype graphemeCount(const QString& text) {
    if (text.isEmpty())
        return 0;
    return static_cast<qsizetype>(clusterEnds(text).size());
}

QString graphemePrefix(const QString& text, qsizetype count) {
    if (count <= 0)
        return {};
    const std::vector<qsizetype> ends = clusterEnds(text);
    if (count > static_cast<qsizetype>(ends.size()))
        return text;
    return text.left(ends[static_cast<size_t>(count - 1)]);
}

QString nfc(const QString& text) {
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace Text
