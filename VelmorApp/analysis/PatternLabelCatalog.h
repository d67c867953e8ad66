#pragma once

#include "core/TileCanvas.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The fixed vocabulary that names the shape of a day (or a week) of scored prompt tiles: the
// pattern codes, the rule that picks one, and the texts shown for it. Pure; any thread.
namespace PatternLabelCatalog {

struct PatternCode {
    enum class Kind {
        singleExtreme,          // carries the measure
        unhandledCodomFallback, // carries the leading measure
        breadthDominant,
        infoDominant,
        taskDominant,
        quantDominant,
        breadthInfoCodom,
        taskQuantCodom,
        breadthQuantCodom,
        infoTaskCodom,
        balanced,
        lowVolume,
        stillResolving,
        quietDay,
    };

    Kind kind = Kind::stillResolving;
    QString measure; // singleExtreme and unhandledCodomFallback only; empty otherwise

    static PatternCode of(Kind kind) { return {kind, {}}; }
    static PatternCode singleExtreme(const QString& measure) { return {Kind::singleExtreme, measure}; }
    static PatternCode unhandledCodomFallback(const QString& measure) {
        return {Kind::unhandledCodomFallback, measure};
    }

    bool carriesMeasure() const {
        return kind == Kind::singleExtreme || kind == Kind::unhandledCodomFallback;
    }
    bool operator==(const PatternCode& other) const {
        return kind == other.kind && (!carriesMeasure() || measure == other.measure);
    }
};

// The catalogue's lens order, which decides its ties: "breadth_of_approach",
// "information_management", "task_management", "quantitative" (not the rubric's order).
const QStringList& dimensions();

// The weight of a lit tile: 1 -> 0.4, 2 -> 0.6, 3 -> 0.78, 4 -> 0.92, 5 -> 1.0, the score clamped
// to 1..5 first.
double scoreOpacity(int score);

PatternCode resolve(const QList<TileCanvas::Tile>& tiles);

std::optional<QString> label(const PatternCode& code);
std::optional<QString> subtitle(const PatternCode& code);
std::optional<QString> gloss(const PatternCode& code);

// Lens names for running text ("tasks") and short names ("Task"); other keys unchanged.
QString lensName(const QString& measure);
QString shortDimName(const QString& measure);

// Each catalogue lens's share of the lit weight; none without lit weight.
std::optional<QMap<QString, double>> shares(const QList<TileCanvas::Tile>& tiles);

// breadth_of_approach -> breadthDominant, ... ; any other key -> lowVolume.
PatternCode dominantCode(const QString& measure);
// The co-dominant code of an unordered pair; none for the pairs without one.
std::optional<PatternCode> codomCode(const QString& first, const QString& second);

} // namespace PatternLabelCatalog
