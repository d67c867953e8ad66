#pragma once

#include "ui/sharing/WallShareRenderer.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdio>

// "--render-shares-test": the still day wall, the weekly image and the five cards drawn from fixed
// fixtures into one folder, for people to look at. An image that fails says so on its own line and
// the rest still render; the status is 0 either way.
namespace ShareRenderTestRunner {

inline constexpr const char* outputFolder = "/tmp/quorrin-share-render-test";

// `count` tiles lit in a fixed rotation of the four measures, scores 1 to 5.
QList<TileCanvas::Tile> makeDailyTiles(int count);
// Each measure at 0.25.
const QMap<QString, double>& balanced();
WeeklyRecap makeWeeklyRecapFixture();
WallShareRenderer::WallComposition makeDailyComposition();
// The sample share link of the day fixture, as the images show it (host and path).
QString landingDisplay();

struct MilestoneFixture {
    QString fileName;
    PendingMilestone milestone;
    QList<TileCanvas::Tile> wallTiles;
};
// The three milestone cards, in order; the anniversary counts back from `now`.
QList<MilestoneFixture> makeMilestoneFixtures(const QDateTime& now);

// Renders into `folder`, reporting on `out`. The folder is used only when it is a real folder of
// this user (never through a link); files go in by rename, replacing what was there.
int runWith(const QString& folder, std::FILE* out);
// On the offscreen platform, with or without a display.
int run(const QStringList& arguments);

} // namespace ShareRenderTestRunner
