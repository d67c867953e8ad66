#include "PatternLabelCatalog.h"

#include <algorithm>
#include <array>
#include <variant>

namespace {

const QString breadth = QStringLiteral("breadth_of_approach");
const QString information = QStringLiteral("information_management");
const QString task = QStringLiteral("task_management");
const QString quantitative = QStringLiteral("quantitative");

using Kind = PatternLabelCatalog::PatternCode::Kind;

// Lit weight per measure key (keys outside the four included) and its total.
struct LitWeight {
    QMap<QString, double> byKey;
    double total = 0;
};

LitWeight litWeight(const QList<TileCanvas::Tile>& tiles) {
    LitWeight weight;
    for (const TileCanvas::Tile& tile : tiles) {
        const auto* lit = std::get_if<TileRenderState::ScoredLit>(&tile.state.value);
        if (!lit)
            continue;
        const double w = PatternLabelCatalog::scoreOpacity(lit->score);
        weight.byKey[lit->dim] += w;
        weight.total += w;
    }
    return weight;
}

QString heavyOn(const QString& first, const QString& second) {
    return QStringLiteral("heavy on ") + PatternLabelCatalog::lensName(first) + QStringLiteral(" and ") +
           PatternLabelCatalog::lensName(second);
}

} // namespace

namespace PatternLabelCatalog {

const QStringList& dimensions() {
    static const QStringList keys{breadth, information, task, quantitative};
    return keys;
}

double scoreOpacity(int score) {
    switch (std::clamp(score, 1, 5)) {
    case 1:
        return 0.4;
    case 2:
        return 0.6;
    case 3:
        return 0.78;
    case 4:
        return 0.92;
    case 5:
        return 1.0;
    }
    return 0.6;
}

PatternCode resolve(const QList<TileCanvas::Tile>& tiles) {
    int neutral = 0, pending = 0, lit = 0;
    for (const TileCanvas::Tile& tile : tiles) {
        if (std::holds_alternative<TileRenderState::Rewrite>(tile.state.value))
            continue;
        if (std::holds_alternative<TileRenderState::ScoredNeutral>(tile.state.value))
            ++neutral;
        else if (std::holds_alternative<TileRenderState::Pending>(tile.state.value))
            ++pending;
        else
            ++lit;
    }
    if (neutral + pending + lit == 0 || neutral + lit == 0)
        return PatternCode::of(Kind::stillResolving);
    if (neutral >= 1 && lit == 0)
        return PatternCode::of(Kind::quietDay);
    if (lit < 15)
        return PatternCode::of(Kind::lowVolume);
    const LitWeight weight = litWeight(tiles);
    if (!(weight.total > 0))
        return PatternCode::of(Kind::lowVolume);

    struct Entry {
        QString key;
        double share;
    };
    std::vector<Entry> entries;
    for (const QString& key : dimensions())
        entries.push_back({key, weight.byKey.value(key, 0) / weight.total});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.share > b.share; });
    const double s1 = entries[0].share, s2 = entries[1].share, s3 = entries[2].share, s4 = entries[3].share;
    const QString& m1 = entries[0].key;

    if (s1 >= 0.85)
        return PatternCode::singleExtreme(m1);
    if (s1 >= 0.5 && s1 >= 2 * s2)
        return dominantCode(m1);
    if (s1 >= 0.3 && s2 >= 0.3 && s1 < 2 * s2 && s1 + s2 >= 0.7) {
        if (const std::optional<PatternCode> pair = codomCode(m1, entries[1].key))
            return *pair;
        return PatternCode::unhandledCodomFallback(m1);
    }
    if (s1 - s4 <= 0.1 && s1 + s2 + s3 + s4 >= 0.8)
        return PatternCode::of(Kind::balanced);
    return dominantCode(m1);
}

std::optional<QString> label(const PatternCode& code) {
    switch (code.kind) {
    case Kind::singleExtreme:
        return QStringLiteral("DEEP IN ") + shortDimName(code.measure).toUpper();
    case Kind::unhandledCodomFallback:
        return label(dominantCode(code.measure));
    case Kind::breadthDominant:
        return QStringLiteral("FOREST-OVER-TREES");
    case Kind::infoDominant:
        return QStringLiteral("SYNTHESIS DAY");
    case Kind::taskDominant:
        return QStringLiteral("ORDER FROM CHAOS");
    case Kind::quantDominant:
        return QStringLiteral("SIGNAL IN NOISE");
    case Kind::breadthInfoCodom:
        return QStringLiteral("MAP-MAKING DAY");
    case Kind::taskQuantCodom:
        return QStringLiteral("BUILDING ON EVIDENCE");
    case Kind::breadthQuantCodom:
        return QStringLiteral("SEEING THE WHOLE BOARD");
    case Kind::infoTaskCodom:
        return QStringLiteral("KNOWLEDGE IN MOTION");
    case Kind::balanced:
        return QStringLiteral("ACROSS THE BOARD");
    case Kind::lowVolume:
        return QStringLiteral("BUILDING YOUR PATTERN");
    case Kind::stillResolving:
        return std::nullopt;
    case Kind::quietDay:
        return QStringLiteral("QUIET DAY");
    }
    return std::nullopt;
}

std::optional<QString> subtitle(const PatternCode& code) {
    switch (code.kind) {
    case Kind::singleExtreme:
        return QStringLiteral("Highest ") + shortDimName(code.measure).toLower() +
               QStringLiteral(" concentration today");
    case Kind::balanced:
        return QStringLiteral("Even distribution across all four dimensions");
    case Kind::lowVolume:
        return QStringLiteral("Pattern emerging \u2014 keep going");
    case Kind::quietDay:
        return QStringLiteral("A light day on every lens");
    default:
        return std::nullopt;
    }
}

std::optional<QString> gloss(const PatternCode& code) {
    switch (code.kind) {
    case Kind::singleExtreme:
    case Kind::unhandledCodomFallback:
        return QStringLiteral("heavy on ") + lensName(code.measure);
    case Kind::breadthDominant:
        return QStringLiteral("heavy on ") + lensName(breadth);
    case Kind::infoDominant:
        return QStringLiteral("heavy on ") + lensName(information);
    case Kind::taskDominant:
        return QStringLiteral("heavy on ") + lensName(task);
    case Kind::quantDominant:
        return QStringLiteral("heavy on ") + lensName(quantitative);
    case Kind::breadthInfoCodom:
        return heavyOn(breadth, information);
    case Kind::taskQuantCodom:
        return heavyOn(task, quantitative);
    case Kind::breadthQuantCodom:
        return heavyOn(breadth, quantitative);
    case Kind::infoTaskCodom:
        return heavyOn(information, task);
    case Kind::balanced:
        return QStringLiteral("balanced across all four lenses");
    case Kind::lowVolume:
    case Kind::stillResolving:
    case Kind::quietDay:
        return std::nullopt;
    }
    return std::nullopt;
}

QString lensName(const QString& measure) {
    if (measure == breadth)
        return QStringLiteral("breadth");
    if (measure == information)
        return QStringLiteral("information");
    if (measure == task)
        return QStringLiteral("tasks");
    if (measure == quantitative)
        return QStringLiteral("quantitative reasoning");
    return measure;
}

QString shortDimName(const QString& measure) {
    if (measure == breadth)
        return QStringLiteral("Breadth");
    if (measure == information)
        return QStringLiteral("Information");
    if (measure == task)
        return QStringLiteral("Task");
    if (measure == quantitative)
        return QStringLiteral("Quant");
    return measure;
}

std::optional<QMap<QString, double>> shares(const QList<TileCanvas::Tile>& tiles) {
    const LitWeight weight = litWeight(tiles);
    if (!(weight.total > 0))
        return std::nullopt;
    QMap<QString, double> result;
    for (const QString& key : dimensions())
        result.insert(key, weight.byKey.value(key, 0) / weight.total);
    return result;
}

PatternCode dominantCode(const QString& measure) {
    if (measure == breadth)
        return PatternCode::of(Kind::breadthDominant);
    if (measure == information)
        return PatternCode::of(Kind::infoDominant);
    if (measure == task)
        return PatternCode::of(Kind::taskDominant);
    if (measure == quantitative)
        return PatternCode::of(Kind::quantDominant);
    return PatternCode::of(Kind::lowVolume);
}

std::optional<PatternCode> codomCode(const QString& first, const QString& second) {
    const auto is = [&](const QString& a, const QString& b) {
        return (first == a && second == b) || (first == b && second == a);
    };
    if (is(breadth, information))
        return PatternCode::of(Kind::breadthInfoCodom);
    if (is(task, quantitative))
        return PatternCode::of(Kind::taskQuantCodom);
    if (is(breadth, quantitative))
        return PatternCode::of(Kind::breadthQuantCodom);
    if (is(information, task))
        return PatternCode::of(Kind::infoTaskCodom);
    return std::nullopt;
}

} // namespace PatternLabelCatalog
