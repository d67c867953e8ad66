#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

#include <variant>

// What a milestone celebrates. Two kinds are equal when they have the same case and equal values.
struct MilestoneKind {
    struct FirstPatternHit {
        QString patternLabel;
        bool operator==(const FirstPatternHit&) const = default;
    };
    struct PersonalBest {
        qint64 count = 0;
        qint64 previousBest = 0;
        bool operator==(const PersonalBest&) const = default;
    };
    struct Anniversary {
        qint64 days = 0;
        QDateTime firstUseDate;
        bool operator==(const Anniversary&) const = default;
    };
    struct TotalPrompts {
        qint64 threshold = 0;
        bool operator==(const TotalPrompts&) const = default;
    };

    std::variant<FirstPatternHit, PersonalBest, Anniversary, TotalPrompts> value;

    static MilestoneKind firstPatternHit(QString label) { return {FirstPatternHit{std::move(label)}}; }
    static MilestoneKind personalBest(qint64 count, qint64 previousBest) {
        return {PersonalBest{count, previousBest}};
    }
    static MilestoneKind anniversary(qint64 days, QDateTime firstUseDate) {
        return {Anniversary{days, std::move(firstUseDate)}};
    }
    static MilestoneKind totalPrompts(qint64 threshold) { return {TotalPrompts{threshold}}; }

    bool operator==(const MilestoneKind&) const = default;

    // The milestone's code in ids and share links: "first-<label>", "personal-best",
    // "anniversary-<days>days", "total-<threshold>prompts". A label is lower-cased, its spaces become
    // "-", and only letters, numbers and "-" (Unicode sense, NFC code points) are kept.
    QString shortCode() const;

    // {"<case>": {associated values by label}}; "firstUseDate" in seconds since 2001-01-01 UTC.
    QJsonObject toJson() const;
    // None, with the reason in `error`, when not exactly one case key is present or a value is
    // missing or of the wrong type. Keys that name no case are ignored.
    static std::optional<MilestoneKind> fromJson(const QJsonObject& object, QString* error = nullptr);
};
