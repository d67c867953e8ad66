#pragma once

#include "lab/ThinkingLabComputer.h"
#include "support/QtPrinting.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <initializer_list>

namespace LabFixtures {

using namespace ThinkingLabComputer;

// Monday 2025-03-10 00:00 UTC.
inline QDateTime base() {
    return QDateTime(QDate(2025, 3, 10), QTime(0, 0), Qt::UTC);
}
inline QDateTime at(std::int64_t seconds) {
    return base().addSecs(seconds);
}
inline QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

inline Prompt prompt(const QDateTime& ts, std::int64_t im, std::int64_t tm, std::int64_t bo, std::int64_t q) {
    return Prompt{ts, im, tm, bo, q};
}

// A prompt that leads with `lens` (4 on it, 1 elsewhere).
inline Prompt leading(Lens lens, const QDateTime& ts) {
    Prompt p{ts, 1, 1, 1, 1};
    (lens == Lens::im ? p.im : lens == Lens::tm ? p.tm : lens == Lens::bo ? p.bo : p.q) = 4;
    return p;
}

// Prompts leading with the given lenses, one hour apart (each its own conversation).
inline QList<Prompt> leads(std::initializer_list<Lens> lenses) {
    QList<Prompt> out;
    std::int64_t i = 0;
    for (Lens l : lenses)
        out << leading(l, at(3600 * i++));
    return out;
}

// `count` prompts a minute apart from `start`, all scored the same.
inline QList<Prompt> run(const QDateTime& start, int count, std::int64_t im, std::int64_t tm, std::int64_t bo,
                         std::int64_t q, int stepSeconds = 60) {
    QList<Prompt> out;
    for (int i = 0; i < count; ++i)
        out << Prompt{start.addSecs(qint64(i) * stepSeconds), im, tm, bo, q};
    return out;
}

// Ten prompts, one an hour, leading im 4 times, tm 3, bo 2, q 1; each also scores 2 on one other lens,
// so the pairs im-tm 7, tm-bo 2, bo-q 1 and im-bo, im-q, tm-q 0 (tied for the lowest).
inline QList<Prompt> withLeads10() {
    QList<Prompt> out;
    const auto add = [&](int count, std::int64_t im, std::int64_t tm, std::int64_t bo, std::int64_t q) {
        for (int i = 0; i < count; ++i)
            out << Prompt{at(3600 * out.size()), im, tm, bo, q};
    };
    add(4, 4, 2, 1, 1);
    add(3, 2, 4, 1, 1);
    add(2, 1, 2, 4, 1);
    add(1, 1, 1, 2, 4);
    return out;
}

// Every field of the facts as text, to compare two computations.
inline QString dump(const Facts& f) {
    QStringList s;
    const auto d = [](double x) { return QString::number(x, 'g', 17); };
    s << QString::number(f.count) << f.first->toString(Qt::ISODateWithMs)
      << f.last->toString(Qt::ISODateWithMs);
    for (Lens l : allLenses) {
        s << d(f.mixPct[l]) << d(f.normMean[l]) << QString::number(f.rowTotals[l]);
        for (Lens b : allLenses)
            s << QString::number(f.transitions[l][b]);
        s << QString::number(f.ceiling[l].best) + "/" + QString::number(f.ceiling[l].usual) + "/" +
                 QString::number(f.ceiling[l].hits);
        for (auto h : f.histogram[l])
            s << QString::number(h);
    }
    s << rawValue(f.rarest) << rawValue(f.dominant) << rawValue(f.second) << rawValue(f.afterInfo)
      << d(f.switchPct) << (f.breadthBegets ? d(*f.breadthBegets) : "-") << rawValue(f.gapLens);
    for (const Pair& p : f.pairs)
        s << rawValue(p.a) + rawValue(p.b) + ":" + QString::number(p.count) + ":" + d(p.pct);
    s << QString::number(f.strengthCounts.modest) << QString::number(f.strengthCounts.solid)
      << QString::number(f.strengthCounts.strong) << rawValue(f.strengthAnswer);
    for (const auto& [h, c] : f.hourCells)
        s << QString::number(h) + "=" + QString::number(c.n) + "/" + d(c.sum);
    for (const auto& [k, c] : f.weekCells)
        s << k + "=" + QString::number(c.n) + "/" + d(c.sum);
    s << (f.busiestHour ? QString::number(*f.busiestHour) : "-")
      << (f.sharpestHour ? QString::number(*f.sharpestHour) : "-")
      << (f.partAnswer ? rawValue(*f.partAnswer) : "-");
    for (const Session& x : f.sessions) {
        QStringList o;
        for (double v : x.overall)
            o << d(v);
        s << x.start.toString(Qt::ISODateWithMs) + "[" + o.join(',') + "]" + rawValue(x.shape);
    }
    s << QString::number(f.sessionCounts.climbs) << QString::number(f.sessionCounts.holds)
      << QString::number(f.sessionCounts.fades) << (f.sessionAnswer ? rawValue(*f.sessionAnswer) : "-")
      << QString::number(f.promptsLastWeek);
    return s.join(' ');
}

} // namespace LabFixtures
