#pragma once

#include <QString>

// Text measured the way a person reads it: user-perceived characters (grapheme clusters).
namespace Text {

qsizetype graphemeCount(const QString& text);
// The first `count` grapheme clusters of `text` (all of it when it has fewer).
QString graphemePrefix(const QString& text, qsizetype count);
QString nfc(const QString& text);

} // namespace Text
