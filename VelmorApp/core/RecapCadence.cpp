#include "RecapCadence.h"

QString toString(RecapCadence cadence) {
    switch (cadence) {
    case RecapCadence::daily:
        return QStringLiteral("daily");
    case RecapCadence::weekly:
        return QStringLiteral("weekly");
    case RecapCadence::both:
        return QStringLiteral("both");
    }
    return QStringLiteral("both");
}

std::optional<RecapCadence> recapCadenceFromString(const QString& raw) {
    for (RecapCadence cadence : {RecapCadence::daily, RecapCadence::weekly, RecapCadence::both})
        if (raw == toString(cadence))
            return cadence;
    return std::nullopt;
}
