#include "MilestoneKind.h"

#include <QJsonValue>
#include <QStringList>

#include <cmath>

namespace {

// Seconds between 1970-01-01 and 2001-01-01, both UTC.
constexpr double referenceEpochOffset = 978307200.0;

std::optional<qint64> integerValue(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || std::abs(number) > 9.007199254740992e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

} // namespace

QString MilestoneKind::shortCode() const {
    if (const auto* hit = std::get_if<FirstPatternHit>(&value)) {
        const QString lowered = hit->patternLabel.toLower().normalized(QString::NormalizationForm_C);
        QString code = QStringLiteral("first-");
        for (char32_t point : lowered.toUcs4()) {
            if (point == U' ')
                point = U'-';
            if (point == U'-' || QChar::isLetter(point) || QChar::isNumber(point))
                code += QString::fromUcs4(&point, 1);
        }
        return code;
    }
    if (std::holds_alternative<PersonalBest>(value))
        return QStringLiteral("personal-best");
    if (const auto* anniversary = std::get_if<Anniversary>(&value))
        return QStringLiteral("anniversary-") + QString::number(anniversary->days) + QStringLiteral("days");
    return QStringLiteral("total-") + QString::number(std::get<TotalPrompts>(value).threshold) +
           QStringLiteral("prompts");
}

QJsonObject MilestoneKind::toJson() const {
    if (const auto* hit = std::get_if<FirstPatternHit>(&value))
        return {{QStringLiteral("firstPatternHit"),
                 QJsonObject{{QStringLiteral("patternLabel"), hit->patternLabel}}}};
    if (const auto* best = std::get_if<PersonalBest>(&value))
        return {{QStringLiteral("personalBest"),
                 QJsonObject{{QStringLiteral("count"), best->count},
                             {QStringLiteral("previousBest"), best->previousBest}}}};
    if (const auto* anniversary = std::get_if<Anniversary>(&value)) {
        const double seconds = static_cast<double>(anniversary->firstUseDate.toMSecsSinceEpoch()) / 1000.0 -
                               referenceEpochOffset;
        return {{QStringLiteral("anniversary"), QJsonObject{{QStringLiteral("days"), anniversary->days},
                                                            {QStringLiteral("firstUseDate"), seconds}}}};
    }
    return {{QStringLiteral("totalPrompts"),
             QJsonObject{{QStringLiteral("threshold"), std::get<TotalPrompts>(value).threshold}}}};
}

std::optional<MilestoneKind> MilestoneKind::fromJson(const QJsonObject& object, QString* error) {
    const auto fail = [error](const QString& message) -> std::optional<MilestoneKind> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    static const QStringList cases{QStringLiteral("firstPatternHit"), QStringLiteral("personalBest"),
                                   QStringLiteral("anniversary"), QStringLiteral("totalPrompts")};
    QStringList present;
    for (const QString& name : cases)
        if (object.contains(name))
            present << name;
    if (present.size() != 1)
        return fail(QStringLiteral("Invalid number of keys found, expected one."));
    const QString name = present.first();
    if (!object.value(name).isObject())
        return fail(QStringLiteral("Expected an object under \"%1\".").arg(name));
    const QJsonObject values = object.value(name).toObject();
    const auto missing = [&](const char* key) {
        return fail(QStringLiteral("Missing or mistyped \"%1\" in \"%2\".").arg(QLatin1String(key), name));
    };
    if (name == QLatin1String("firstPatternHit")) {
        if (!values.value(QLatin1String("patternLabel")).isString())
            return missing("patternLabel");
        return firstPatternHit(values.value(QLatin1String("patternLabel")).toString());
    }
    if (name == QLatin1String("personalBest")) {
        const auto count = integerValue(values, "count");
        if (!count)
            return missing("count");
        const auto previous = integerValue(values, "previousBest");
        if (!previous)
            return missing("previousBest");
        return personalBest(*count, *previous);
    }
    if (name == QLatin1String("anniversary")) {
        const auto days = integerValue(values, "days");
        if (!days)
            return missing("days");
        const QJsonValue date = values.value(QLatin1String("firstUseDate"));
        if (!date.isDouble())
            return missing("firstUseDate");
        const double ms = std::round((date.toDouble() + referenceEpochOffset) * 1000.0);
        return anniversary(*days, QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC));
    }
    const auto threshold = integerValue(values, "threshold");
    if (!threshold)
        return missing("threshold");
    return totalPrompts(*threshold);
}
