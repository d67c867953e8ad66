#pragma once

#include <QString>

#include <optional>

// Which recaps are announced: the preference "recapCadence". Anything but the three raw values
// (matched exactly) counts as both.
enum class RecapCadence { daily, weekly, both };

QString toString(RecapCadence cadence);
std::optional<RecapCadence> recapCadenceFromString(const QString& raw);
