#pragma once

#include <QMap>
#include <QString>

#include <optional>
#include <variant>

class UserDefaults;

// The score-card queue of the prompt widget: at most one card waits (`pending`) for the glyph's
// score moment to end, then stands in the panel (`shown`). `generation` grows whenever the moment
// stops, the queue is reset or refilled, the widget hides or a burst starts; a burst's completion
// acts only while the generation it started with is still current.
struct GlyphScoreCards {
    struct Intro {
        QString measure;
        bool firstReading = false;
        bool operator==(const Intro&) const = default;
    };
    struct Exceptional {
        QMap<QString, int> scores;
        bool operator==(const Exceptional&) const = default;
    };
    using Card = std::variant<Intro, Exceptional>;

    std::optional<Card> pending;
    std::optional<Card> shown;
    bool isMorphing = false;
    quint64 generation = 0;

    // Moves the pending card to `shown` and answers it; absent while the burst plays or nothing
    // waits. An intro card marks its measure introduced, a first reading's also stamps `nowSeconds`
    // (seconds since 1970) as the moment the first reading was shown.
    std::optional<Card> present(UserDefaults& defaults, double nowSeconds);
};
