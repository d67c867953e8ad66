#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// How transcript texts are compared: one normal form and its SHA-256 identity. Identities live
// only in memory; they are never logged or stored.
namespace TranscriptTextProbe {

// CR LF and lone CR become LF, whitespace and newlines are trimmed at both ends, and the rest is
// put in Unicode normalisation form C, so canonically equivalent texts compare (and hash) alike.
QString normalized(const QString& text);

// 64 lowercase hexadecimal digits: SHA-256 of the normalised text's UTF-8 bytes.
QString identity(const QString& text);

// {"AXStaticText", "AXTextArea", "AXTextField", "AXWebArea"}.
const QSet<QString>& readableRoles();
// "AXValue", "AXTitle", "AXDescription", in that order.
const QStringList& attributes();

} // namespace TranscriptTextProbe
