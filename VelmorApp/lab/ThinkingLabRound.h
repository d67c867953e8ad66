#pragma once

#include "lab/ThinkingLabComputer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

class UserDefaults;

// One play-through of the seven steps, kept across launches as compact JSON data in the defaults:
// the prompts frozen when it began, an entry per passed step, and the previous round's snapshot.
struct ThinkingLabRound {
    static constexpr const char* roundKey = "pondrel.thinkingLab.round";
    static constexpr const char* snapshotKey = "pondrel.thinkingLab.lastSnapshot";

    struct PromptRecord {
        double t = 0; // seconds since 1970
        std::int64_t im = 0;
        std::int64_t tm = 0;
        std::int64_t bo = 0;
        std::int64_t q = 0;
        bool operator==(const PromptRecord&) const = default;
    };

    struct AnswerRecord {
        QString kind;
        std::optional<QString> lens;
        std::optional<QString> lens2;
        std::optional<std::int64_t> score;
        std::optional<QString> band;
        std::optional<QString> part;
        std::optional<QString> shape;
        std::optional<QMap<QString, double>> mix;

        AnswerRecord() = default;
        explicit AnswerRecord(const ThinkingLabComputer::Answer& answer);
        // The answer the record stands for; none when its fields do not make one.
        std::optional<ThinkingLabComputer::Answer> answer() const;
        bool operator==(const AnswerRecord&) const = default;
    };

    struct Entry {
        std::int64_t step = 0;
        std::optional<AnswerRecord> answer; // none: passed while locked
        std::optional<bool> hit;
        bool operator==(const Entry&) const = default;
    };

    QString startedAt;
    QList<PromptRecord> prompts;
    QList<Entry> entries;
    bool finished = false;
    std::optional<ThinkingLabComputer::Snapshot> previousSnapshot;

    ThinkingLabRound() = default;
    ThinkingLabRound(const QList<ThinkingLabComputer::Prompt>& prompts, const QString& date,
                     const std::optional<ThinkingLabComputer::Snapshot>& previousSnapshot);
    bool operator==(const ThinkingLabRound&) const = default;

    QList<ThinkingLabComputer::Prompt> promptList() const;

    // Compact JSON; empty when the round cannot be encoded (a time that is no finite number).
    QByteArray encoded() const;
    // None for anything that is not a well-formed round the lab could have written.
    static std::optional<ThinkingLabRound> decode(const QByteArray& data);

    // Failures are silent: the previous value stays.
    void save(UserDefaults& defaults) const;
    static std::optional<ThinkingLabRound> load(const UserDefaults& defaults);
    static void saveSnapshot(const ThinkingLabComputer::Snapshot& snapshot, UserDefaults& defaults);
    static std::optional<ThinkingLabComputer::Snapshot> loadSnapshot(const UserDefaults& defaults);
};
