#pragma once

#include <QString>

// The user's choice to hide the glyph beside the prompt field: a Boolean in the standard preferences
// (true hides it), and the in-process notice, without user info, that it changed.
namespace RewriteHintPreference {
inline const QString userHiddenKey = QStringLiteral("rewriteHint.userHidden");
inline const QString changedNotification = QStringLiteral("rewriteHintPreferenceChanged");
} // namespace RewriteHintPreference
