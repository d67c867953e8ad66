#include "GlyphIntroState.h"

#include "GlyphMorph.h"

#include "Platform/foundation/UserDefaults.h"

#include <QVariantList>

namespace GlyphIntroState {

namespace {
QStringList introducedList(UserDefaults& defaults) {
    const QVariant stored = defaults.object(introducedMeasuresKey);
    QStringList measures;
    if (stored.typeId() != QMetaType::QVariantList && stored.typeId() != QMetaType::QStringList)
        return measures;
    for (const QVariant& item : stored.toList())
        if (item.typeId() == QMetaType::QString)
            measures << item.toString();
    return measures;
}
} // namespace

bool introduced(const QString& measure, UserDefaults& defaults) {
    return introducedList(defaults).contains(measure);
}

bool markIntroduced(const QString& measure, UserDefaults& defaults) {
    if (!GlyphMorph::intro().count(measure))
        return false;
    const QVariant stored = defaults.object(introducedMeasuresKey);
    QVariantList list;
    if (stored.typeId() == QMetaType::QVariantList || stored.typeId() == QMetaType::QStringList)
        list = stored.toList();
    for (const QVariant& item : list)
        if (item.typeId() == QMetaType::QString && item.toString() == measure)
            return false;
    list.append(measure);
    defaults.set(introducedMeasuresKey, list);
    return true;
}

bool isFirstReading(bool verifiedSubmission, bool isOnlyScoredPrompt, UserDefaults& defaults) {
    return verifiedSubmission && isOnlyScoredPrompt && !defaults.contains(firstReadingShownAtKey);
}

} // namespace GlyphIntroState
