// "--render-shares-test" in process: its fixtures, the seven files, a failed image among them, a run
// over an earlier one, and an output folder that is not this user's own.
#include "shell/ShareRenderTestRunner.h"

#include "core/TileCanvas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

const QStringList sevenFiles{"01-daily-static.png",
                             "02-daily-og.png",
                             "03-weekly-static.png",
                             "04-weekly-og.png",
                             "05-milestone-total-og.png",
                             "06-milestone-anniversary-og.png",
                             "07-milestone-firstpattern-og.png"};

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

// The runner's report on standard output, and what the temporary folder holds afterwards.
struct RunnerReport {
    QString out;
    QStringList temporaries;
};

RunnerReport runInto(const QString& folder, WallShareRenderer::Testing::Hooks hooks = {}) {
    QTemporaryDir temporary;
    const QString scratch = temporary.path();
    hooks.folder = [scratch] { return scratch; };
    WallShareRenderer::Testing::install(hooks);
    std::FILE* out = std::tmpfile();
    const int status = ShareRenderTestRunner::runWith(folder, out);
    WallShareRenderer::Testing::reset();
    EXPECT_EQ(status, 0);
    std::rewind(out);
    QByteArray text;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out))
        text.append(buffer, qsizetype(n));
    std::fclose(out);
    return {QString::fromUtf8(text), entries(scratch)};
}

} // namespace

TEST(ShareRenderTestRunner, Fixtures) {
    const QList<TileCanvas::Tile> tiles = ShareRenderTestRunner::makeDailyTiles(205);
    ASSERT_EQ(tiles.size(), 205);
    EXPECT_TRUE(ShareRenderTestRunner::makeDailyTiles(0).isEmpty());
    struct Case {
        int index;
        QString dim;
        int score;
    };
    for (const Case& c : std::vector<Case>{{0, "information_management", 1},
                                           {37, "information_management", 3},
                                           {38, "task_management", 4},
                                           {72, "breadth_of_approach", 3},
                                           {86, "quantitative", 2},
                                           {99, "quantitative", 5},
                                           {100, "information_management", 1},
                                           {204, "information_management", 5}}) {
        EXPECT_EQ(tiles[c.index].promptId, c.index + 1);
        EXPECT_EQ(tiles[c.index].state.value, TileRenderState::scoredLit(c.dim, c.score).value) << c.index;
    }
    const WeeklyRecap week = ShareRenderTestRunner::makeWeeklyRecapFixture();
    ASSERT_EQ(week.dailyCells.size(), 7);
    EXPECT_EQ(week.dailyCells.front().isoDate, "2026-05-22");
    EXPECT_EQ(week.dailyCells.back().isoDate, "2026-05-28");
    qint64 total = 0;
    for (const WeeklyDayCell& cell : week.dailyCells) {
        total += cell.scoredTileCount;
        EXPECT_EQ(cell.shares.has_value(), cell.scoredTileCount > 0) << cell.isoDate.toStdString();
    }
    EXPECT_EQ(total, week.totalScoredTiles);
    EXPECT_EQ(total, 244);
    EXPECT_EQ(ShareRenderTestRunner::landingDisplay(), "pondrel.quorrin.com/pondrel/s/rowan-20260528");
    EXPECT_EQ(ShareRenderTestRunner::makeDailyComposition().landingURLDisplay,
              ShareRenderTestRunner::landingDisplay());
    const QDateTime now(QDate(2026, 6, 18), QTime(9, 0), Qt::UTC);
    const auto milestones = ShareRenderTestRunner::makeMilestoneFixtures(now);
    ASSERT_EQ(milestones.size(), 3);
    EXPECT_EQ(milestones[1].milestone.id, "anniversary-100days-2026-06-18");
    EXPECT_EQ(std::get<MilestoneKind::Anniversary>(milestones[1].milestone.kind.value).firstUseDate,
              now.addDays(-100));
    EXPECT_EQ(milestones[0].wallTiles.size(), 1000);
    EXPECT_EQ(milestones[2].milestone.id, "first-forest-over-trees-2026-06-18");
}

TEST(ShareRenderTestRunner, WritesSevenImagesAndReplacesThemOnTheNextRun) {
    QTemporaryDir root;
    const QString folder = root.path() + "/deeper/render-test";
    const RunnerReport first = runInto(folder);
    EXPECT_EQ(first.out, "rendered → " + folder + "\n");
    EXPECT_EQ(entries(folder), sevenFiles);
    EXPECT_TRUE(first.temporaries.isEmpty()) << first.temporaries.join(' ').toStdString();
    for (const QString& name : sevenFiles) {
        const QSize expected = name.contains("-og") ? QSize(1200, 630) : QSize(1080, 1350);
        EXPECT_EQ(QImage(folder + "/" + name).size(), expected) << name.toStdString();
    }
    struct stat folderInfo {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &folderInfo), 0);
    EXPECT_EQ(folderInfo.st_mode & 0777, 0700u);

    // A second run replaces the files: new ones (other inodes), nothing left over.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + "/01-daily-static.png").constData(), &before), 0);
    const RunnerReport second = runInto(folder);
    EXPECT_EQ(second.out, "rendered → " + folder + "\n");
    EXPECT_EQ(entries(folder), sevenFiles);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + "/01-daily-static.png").constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
}

TEST(ShareRenderTestRunner, AFailedImageSaysSoAndTheRestStillRender) {
    QTemporaryDir root;
    WallShareRenderer::Testing::Hooks hooks;
    hooks.fails = [](int code) { return code == 20 || code == 60; }; // the still day wall, the week's card
    const RunnerReport run = runInto(root.path(), hooks);
    EXPECT_EQ(run.out, "DAILY render failed: Failed to allocate static PNG CGContext\n"
                       "WEEKLY render failed: Weekly OG CGContext alloc failed\n"
                       "rendered → " +
                           root.path() + "\n");
    EXPECT_EQ(entries(root.path()),
              (QStringList{"03-weekly-static.png", "05-milestone-total-og.png",
                           "06-milestone-anniversary-og.png", "07-milestone-firstpattern-og.png"}));
    EXPECT_TRUE(run.temporaries.isEmpty()) << run.temporaries.join(' ').toStdString();
}

TEST(ShareRenderTestRunner, AFolderThatIsALinkOrAFileIsNeverWrittenThrough) {
    QTemporaryDir root;
    const QString target = root.path() + "/target";
    ASSERT_TRUE(QDir().mkdir(target));
    const QString link = root.path() + "/render-test";
    ASSERT_TRUE(QFile::link(target, link));
    const QString file = root.path() + "/plain";
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString& folder : {link, file}) {
        SCOPED_TRACE(folder.toStdString());
        const RunnerReport run = runInto(folder);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 6) << run.out.toStdString();
        EXPECT_TRUE(lines[0].startsWith("DAILY render failed: " + folder)) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith("WEEKLY render failed: "));
        EXPECT_TRUE(lines[2].startsWith("MILESTONE 05-milestone-total-og.png render failed: "));
        EXPECT_TRUE(lines[4].startsWith("MILESTONE 07-milestone-firstpattern-og.png render failed: "));
        EXPECT_EQ(lines[5], "rendered → " + folder);
        EXPECT_TRUE(run.temporaries.isEmpty()) << "each rendered file is gone";
    }
    EXPECT_TRUE(entries(target).isEmpty());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}
