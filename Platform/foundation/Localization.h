#pragma once

#include <QString>

// User-visible text by dotted key. The English default is the text of the source; a translation
// table for the user's language, when the program carries one, overrides it. The comment is for
// translators and never shown.
namespace L10n {

QString text(const char* key, const char* englishDefault, const char* comment);

} // namespace L10n
