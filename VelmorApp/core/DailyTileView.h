#pragma once

#include <QMap>
#include <QString>

#include <optional>

// The day wall's tile rule, shared by every place that colours a prompt by its strongest lens.
namespace DailyTileView {

struct Strongest {
    QString dim;
    int score = 0;
    bool operator==(const Strongest&) const = default;
};

// The highest score among the four lenses (missing = 0), none when it is 0. Among tied lenses the
// one used least over the last seven days wins, then the key that sorts first.
std::optional<Strongest> pickStrongest(const QMap<QString, int>& scores, const QMap<QString, int>& usage);

} // namespace DailyTileView
