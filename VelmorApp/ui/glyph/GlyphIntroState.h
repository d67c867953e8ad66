#pragma once

#include <QString>

class UserDefaults;

// Which measures the user has been introduced to ("glyphIntro.introducedMeasures", a list of measure
// keys; anything but a list reads as none), and whether the first-reading card is still due
// ("glyphIntro.firstReadingShownAt" absent). Reads the preferences afresh on every call.
namespace GlyphIntroState {

inline const QString introducedMeasuresKey = QStringLiteral("glyphIntro.introducedMeasures");
inline const QString firstReadingShownAtKey = QStringLiteral("glyphIntro.firstReadingShownAt");

bool introduced(const QString& measure, UserDefaults& defaults);
// Appends a measure that has an introduction and is not listed yet, and answers true; otherwise
// changes nothing and answers false.
bool markIntroduced(const QString& measure, UserDefaults& defaults);
bool isFirstReading(bool verifiedSubmission, bool isOnlyScoredPrompt, UserDefaults& defaults);

} // namespace GlyphIntroState
