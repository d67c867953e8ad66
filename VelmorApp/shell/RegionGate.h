#pragma once

#include <QLocale>
#include <QSet>
#include <QString>
#include <functional>

// Pondrel is offered only in some regions: a launch in a blocked one shows an alert and quits.
namespace RegionGate {

// Upper-case ISO 3166-1 alpha-2 codes: the European Union, Iceland, Liechtenstein, Norway, Switzerland.
const QSet<QString>& blocked();

// The region code of `locale` as it gives it; empty when it has none.
QString regionOf(const QLocale& locale);
// The current locale's region code as the locale gives it; empty when it has none.
QString currentRegion();

// Whether `region` (any case) is blocked; an empty region never is.
bool isBlocked(const QString& region);
bool currentRegionIsBlocked();

// Shows the blocking alert modally, then quits the application. Main thread only.
void presentBlockedModalAndQuit();

// Replaces where the region comes from; an empty function restores the system locale.
void setRegionSourceForTesting(std::function<QString()> source);

} // namespace RegionGate
