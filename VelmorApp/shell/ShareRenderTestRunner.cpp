#include "ShareRenderTestRunner.h"

#include "BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ShareRenderTestRunner {

namespace {

using namespace WallShareRenderer;

const QString detectedDate = QStringLiteral("2026-06-18");

QString systemError(const QString& what, int error) {
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// The output folder, held open so that every file goes into the folder that was checked. A folder
// that is a link, not a folder, or someone else's is refused: /tmp is shared.
class OutputFolder {
public:
    explicit OutputFolder(const QString& path) : path_(path) {
        const QByteArray native = QFile::encodeName(path);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ::mkdir(native.constData(), 0700); // an existing entry is judged below
        fd_ = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) {
            problem_ = errno == ELOOP     ? path + QStringLiteral(" is a link, not a folder")
                       : errno == ENOTDIR ? path + QStringLiteral(" is not a folder")
                                          : systemError(QStringLiteral("cannot open ") + path, errno);
            return;
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
            problem_ = path + QStringLiteral(" is not a folder of this user");
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OutputFolder() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Moves a rendered file in under `name` (replacing what is there); the rendered file is gone
    // afterwards either way.
    void place(const QString& rendered, const QString& name) const {
        const QByteArray source = QFile::encodeName(rendered);
        const QByteArray target = QFile::encodeName(name);
        struct Cleanup {
            const QByteArray& path;
            ~Cleanup() { ::unlink(path.constData()); }
        } cleanup{source};
        if (fd_ < 0)
            throw std::runtime_error(problem_.toStdString());
        if (::renameat(AT_FDCWD, source.constData(), fd_, target.constData()) == 0)
            return;
        if (errno != EXDEV)
            throw std::runtime_error(
                systemError(QStringLiteral("cannot move ") + name + QStringLiteral(" into ") + path_, errno)
                    .toStdString());
        copyIn(source, target);
    }

private:
    // Across file systems: a fresh exclusive file in the folder, renamed over the name.
    void copyIn(const QByteArray& source, const QByteArray& target) const {
        const QByteArray temporary =
            "." + target + "." + QUuid::createUuid().toString(QUuid::Id128).left(12).toLatin1();
        const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
        const int out =
            ::openat(fd_, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        bool ok = in >= 0 && out >= 0;
        int error = errno;
        std::vector<char> buffer(1 << 16);
        while (ok) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0 && ::write(out, buffer.data(), std::size_t(n)) == n;
            error = errno;
        }
        if (in >= 0)
            ::close(in);
        if (out >= 0 && ::close(out) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (ok && ::renameat(fd_, temporary.constData(), fd_, target.constData()) != 0) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            if (out >= 0)
                ::unlinkat(fd_, temporary.constData(), 0);
            throw std::runtime_error(
                systemError(QStringLiteral("cannot copy into ") + path_, error).toStdString());
        }
    }

    QString path_;
    QString problem_;
    int fd_ = -1;
};

void print(std::FILE* out, const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
    std::fflush(out);
}

} // namespace

QList<TileCanvas::Tile> makeDailyTiles(int count) {
    static const QStringList pool = [] {
        QStringList keys;
        const std::pair<const char*, int> runs[] = {{"information_management", 38},
                                                    {"task_management", 34},
                                                    {"breadth_of_approach", 14},
                                                    {"quantitative", 14}};
        for (const auto& [key, times] : runs)
            for (int i = 0; i < times; ++i)
                keys << QString::fromLatin1(key);
        return keys;
    }();
    QList<TileCanvas::Tile> tiles;
    for (int n = 0; n < count; ++n)
        tiles.append({n + 1, TileRenderState::scoredLit(pool[n % 100], n % 5 + 1)});
    return tiles;
}

const QMap<QString, double>& balanced() {
    static const QMap<QString, double> shares{{QStringLiteral("information_management"), 0.25},
                                              {QStringLiteral("task_management"), 0.25},
                                              {QStringLiteral("breadth_of_approach"), 0.25},
                                              {QStringLiteral("quantitative"), 0.25}};
    return shares;
}

WeeklyRecap makeWeeklyRecapFixture() {
    WeeklyRecap recap;
    recap.weekStartISO = QStringLiteral("2026-05-22");
    recap.weekEndISO = QStringLiteral("2026-05-28");
    const std::pair<const char*, qint64> days[] = {{"2026-05-22", 0}, {"2026-05-23", 0},  {"2026-05-24", 0},
                                                   {"2026-05-25", 5}, {"2026-05-26", 52}, {"2026-05-27", 146},
                                                   {"2026-05-28", 41}};
    for (const auto& [date, count] : days) {
        WeeklyDayCell cell;
        cell.isoDate = QString::fromLatin1(date);
        cell.scoredTileCount = count;
        if (count > 0)
            cell.shares = balanced();
        recap.dailyCells.append(cell);
    }
    recap.weeklyPattern =
        PatternLabelCatalog::PatternCode::of(PatternLabelCatalog::PatternCode::Kind::balanced);
    recap.weekShares = balanced();
    recap.totalScoredTiles = 244;
    recap.shift = WeeklyShiftAnnotation::firstWeek();
    recap.highlights.mostPromptsDay = WeeklyHighlights::MostPrompts{QStringLiteral("2026-05-27"), 146};
    recap.highlights.mostVariedDay = QStringLiteral("2026-05-26");
    recap.highlights.peakDimensionDay = WeeklyHighlights::PeakDimension{
        QStringLiteral("2026-05-28"), QStringLiteral("task_management"), 0.41};
    return recap;
}

QString landingDisplay() {
    return QUrl(QString::fromUtf8(BuildInfo::webBaseURL)).host() +
           QStringLiteral("/pondrel/s/rowan-20260528");
}

WallComposition makeDailyComposition() {
    WallComposition composition;
    composition.tiles = makeDailyTiles(43);
    composition.dateText = QStringLiteral("TUESDAY · MAY 28 · 43 PROMPTS");
    composition.pattern =
        PatternLabelCatalog::PatternCode::of(PatternLabelCatalog::PatternCode::Kind::infoTaskCodom);
    composition.displayName = QStringLiteral("Rowan");
    composition.landingURLDisplay = landingDisplay();
    return composition;
}

QList<MilestoneFixture> makeMilestoneFixtures(const QDateTime& now) {
    auto milestone = [](const MilestoneKind& kind) {
        return PendingMilestone{kind, detectedDate, kind.shortCode() + QLatin1Char('-') + detectedDate};
    };
    return {
        {QStringLiteral("05-milestone-total-og.png"), milestone(MilestoneKind::totalPrompts(1000)),
         makeDailyTiles(1000)},
        {QStringLiteral("06-milestone-anniversary-og.png"),
         milestone(MilestoneKind::anniversary(100, now.addSecs(-8'640'000))), makeDailyTiles(420)},
        {QStringLiteral("07-milestone-firstpattern-og.png"),
         milestone(MilestoneKind::firstPatternHit(QStringLiteral("FOREST-OVER-TREES"))), makeDailyTiles(38)},
    };
}

int runWith(const QString& folderPath, std::FILE* out) {
    const OutputFolder folder(folderPath);

    const WallComposition day = makeDailyComposition();
    try {
        folder.place(renderStaticImage(day, portraitWidth, portraitHeight, QStringLiteral(".png")),
                     QStringLiteral("01-daily-static.png"));
        folder.place(renderDailyOGCard(day), QStringLiteral("02-daily-og.png"));
    } catch (const std::exception& error) {
        print(out, QStringLiteral("DAILY render failed: ") + QString::fromUtf8(error.what()));
    }

    const WeeklyRecap week = makeWeeklyRecapFixture();
    try {
        folder.place(renderWeeklyRecapPNG(week), QStringLiteral("03-weekly-static.png"));
        folder.place(renderWeeklyOGCard(week), QStringLiteral("04-weekly-og.png"));
    } catch (const std::exception& error) {
        print(out, QStringLiteral("WEEKLY render failed: ") + QString::fromUtf8(error.what()));
    }

    for (const MilestoneFixture& fixture : makeMilestoneFixtures(QDateTime::currentDateTimeUtc())) {
        try {
            folder.place(renderMilestoneOGCard(fixture.milestone, fixture.wallTiles), fixture.fileName);
        } catch (const std::exception& error) {
            print(out, QStringLiteral("MILESTONE ") + fixture.fileName + QStringLiteral(" render failed: ") +
                           QString::fromUtf8(error.what()));
        }
    }

    print(out, QStringLiteral("rendered → ") + folderPath);
    return 0;
}

int run(const QStringList& arguments) {
    std::unique_ptr<QGuiApplication> application;
    // Fonts and images need an application object; the offscreen platform needs no display.
    QByteArray program = arguments.isEmpty() ? QByteArray("Pondrel") : arguments.first().toLocal8Bit();
    QByteArray platformSwitch("-platform"), platform("offscreen");
    char* argv[] = {program.data(), platformSwitch.data(), platform.data(), nullptr};
    int argc = 3;
    if (!QCoreApplication::instance())
        application = std::make_unique<QGuiApplication>(argc, argv);
    return runWith(QString::fromLatin1(outputFolder), stdout);
}

} // namespace ShareRenderTestRunner
