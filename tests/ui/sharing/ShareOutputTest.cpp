// How the images become files: names, modes, replacement, threads, and every error of every product,
// after which nothing is left at the name and no temporary file remains.
#include "ShareTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace WallShareRenderer;

namespace {

struct Product {
    const char* name;
    const char* prefix;
    const char* suffix;
    int canvas, destination, finalisation;
    const char* canvasText;
    const char* destinationText;
    const char* finalisationText;
    std::function<QString()> render;
};

// The cheapest input of each product: the error paths do not depend on what is drawn.
std::vector<Product> products() {
    const WallComposition day = dayOf(3);
    const WeeklyRecap week = ShareRenderTestRunner::makeWeeklyRecapFixture();
    const PendingMilestone milestone = milestoneOf(MilestoneKind::totalPrompts(1000));
    const QList<TileCanvas::Tile> tiles = ShareRenderTestRunner::makeDailyTiles(5);
    WallComposition empty = dayOf(0);
    return {
        {"animated wall", "quorrin-wall-", ".gif", 11, 10, 13, "Failed to allocate frame CGContext",
         "CGImageDestinationCreateWithURL returned nil", "CGImageDestinationFinalize returned false",
         [empty] { return renderGIF(empty); }},
        {"static wall", "quorrin-wall-", ".png", 20, 22, 23, "Failed to allocate static PNG CGContext",
         "CGImageDestinationCreateWithURL(png) returned nil",
         "CGImageDestinationFinalize(png) returned false",
         [day] { return renderStaticImage(day, 1080, 1350, ".png"); }},
        {"milestone", "quorrin-milestone-", ".png", 30, 31, 32, "Failed to allocate milestone CGContext",
         "Failed to encode milestone PNG", "CGImageDestinationFinalize(milestone) failed",
         [milestone, tiles] { return renderMilestonePNG(milestone, "June 18", std::nullopt, tiles); }},
        {"weekly", "quorrin-weekly-", ".png", 40, 41, 42, "weekly CGContext alloc failed",
         "weekly PNG encode failed", "weekly PNG finalize failed",
         [week] { return renderWeeklyRecapPNG(week); }},
        {"daily card", "quorrin-og-daily-", ".og.png", 50, 51, 52, "Daily OG CGContext alloc failed",
         "OG card PNG encode setup failed", "OG card PNG finalize failed",
         [day] { return renderDailyOGCard(day); }},
        {"weekly card", "quorrin-og-weekly-", ".og.png", 60, 61, 62, "Weekly OG CGContext alloc failed",
         "OG card PNG encode setup failed", "OG card PNG finalize failed",
         [week] { return renderWeeklyOGCard(week); }},
        {"milestone card", "quorrin-og-milestone-", ".og.png", 70, 71, 72,
         "Milestone OG CGContext alloc failed", "OG card PNG encode setup failed",
         "OG card PNG finalize failed",
         [milestone, tiles] { return renderMilestoneOGCard(milestone, tiles); }},
    };
}

// The error a render throws, or none.
std::optional<std::pair<int, QString>> failureOf(const std::function<QString()>& render) {
    try {
        render();
    } catch (const WallShareRendererError& error) {
        EXPECT_EQ(WallShareRendererError::domain(), QStringLiteral("WallShareRenderer"));
        return std::make_pair(error.code(), error.description());
    }
    return std::nullopt;
}

const QString fixedPart = QStringLiteral("0A1B2C3D");

// In a child: the code a render fails with once files may not grow past 4 KB (1 when it does not fail
// or leaves something behind).
int codeUnderFileLimit(const Product& product) {
    ScopedShareHooks scoped;
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto failure = failureOf(product.render);
    return failure && scoped.entries().isEmpty() ? failure->first : 1;
}

} // namespace

class ShareOutput : public ShareTest {};

TEST_F(ShareOutput, NamesModesAndTwoRendersTwoFiles) {
    ScopedShareHooks scoped;
    for (const Product& product : products()) {
        SCOPED_TRACE(product.name);
        const QString first = product.render();
        const QString second = product.render();
        EXPECT_NE(first, second);
        for (const QString& path : {first, second}) {
            const QFileInfo info(path);
            EXPECT_TRUE(info.isAbsolute());
            EXPECT_EQ(info.absolutePath(), QFileInfo(scoped.folder()).absoluteFilePath());
            const QRegularExpression name(QStringLiteral("^%1[0-9A-F]{8}%2$")
                                              .arg(QRegularExpression::escape(product.prefix),
                                                   QRegularExpression::escape(product.suffix)));
            EXPECT_TRUE(name.match(info.fileName()).hasMatch()) << info.fileName().toStdString();
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_FALSE(QImage(path).isNull());
        }
    }
    EXPECT_EQ(scoped.entries().size(), 14) << scoped.entries().join(' ').toStdString();
}

TEST_F(ShareOutput, ALeftoverOrALinkAtTheNameIsReplacedNotFollowed) {
    WallShareRenderer::Testing::Hooks hooks;
    hooks.uniquePart = [] { return fixedPart; };
    ScopedShareHooks scoped(hooks);
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.path() + "/victim";
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const QString still = scoped.folder() + "/quorrin-wall-" + fixedPart + ".png";
    const QString card = scoped.folder() + "/quorrin-og-daily-" + fixedPart + ".og.png";
    {
        QFile leftover(still);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("old");
    }
    ASSERT_TRUE(QFile::link(victim, card));

    const WallComposition day = dayOf(3);
    EXPECT_EQ(renderStaticImage(day, 1080, 1350, ".png"), still);
    EXPECT_EQ(renderDailyOGCard(day), card);
    EXPECT_EQ(QImage(still).size(), QSize(1080, 1350));
    EXPECT_FALSE(QFileInfo(card).isSymLink());
    EXPECT_EQ(QImage(card).size(), QSize(1200, 630));
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
}

TEST_F(ShareOutput, EveryProductsErrorsLeaveNothingBehind) {
    enum class Fault { missingFolder, fileForFolder, directoryAtName, canvas };
    for (const Fault fault :
         {Fault::missingFolder, Fault::fileForFolder, Fault::directoryAtName, Fault::canvas}) {
        for (const Product& product : products()) {
            SCOPED_TRACE(std::string(product.name) + " / fault " + std::to_string(int(fault)));
            QTemporaryDir root;
            QString folder = root.path();
            WallShareRenderer::Testing::Hooks hooks;
            hooks.uniquePart = [] { return fixedPart; };
            const QString finalName = QString::fromLatin1(product.prefix) + fixedPart + product.suffix;
            int expectedCode = 0;
            QString expectedText;
            switch (fault) {
            case Fault::missingFolder:
                folder += "/missing";
                expectedCode = product.destination;
                expectedText = product.destinationText;
                break;
            case Fault::fileForFolder: {
                folder += "/plain-file";
                QFile file(folder);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                expectedCode = product.destination;
                expectedText = product.destinationText;
                break;
            }
            case Fault::directoryAtName:
                ASSERT_TRUE(QDir(folder).mkdir(finalName));
                expectedCode = product.finalisation;
                expectedText = product.finalisationText;
                break;
            case Fault::canvas: {
                const int code = product.canvas;
                hooks.fails = [code](int c) { return c == code; };
                expectedCode = product.canvas;
                expectedText = product.canvasText;
                break;
            }
            }
            hooks.folder = [folder] { return folder; };
            ScopedShareHooks scoped(hooks);
            const auto failure = failureOf(product.render);
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->first, expectedCode);
            EXPECT_EQ(failure->second, expectedText);
            const QStringList left =
                QDir(root.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            const QStringList planted = fault == Fault::fileForFolder     ? QStringList{"plain-file"}
                                        : fault == Fault::directoryAtName ? QStringList{finalName}
                                                                          : QStringList{};
            EXPECT_EQ(left, planted) << "no temporary file, no image";
            if (fault == Fault::directoryAtName) {
                EXPECT_TRUE(QDir(root.path() + "/" + finalName).isEmpty());
            }
        }
    }
}

TEST_F(ShareOutput, AFrameTheEncoderRefusesNamesItsIndex) {
    WallShareRenderer::Testing::Hooks hooks;
    int frames = 0;
    hooks.fails = [&frames](int code) { return code == 12 && ++frames == 4; };
    ScopedShareHooks scoped(hooks);
    const auto failure = failureOf([] { return renderGIF(dayOf(0)); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->first, 12);
    EXPECT_EQ(failure->second, QStringLiteral("Failed to extract CGImage for frame 3"));
    EXPECT_TRUE(scoped.entries().isEmpty());
}

// A file-size limit makes the write fail: each product reports its finalisation error (the process
// is a child, so the limit stays there).
TEST_F(ShareOutput, AWriteThatFailsIsTheFinalisationError) {
    for (const Product& product : products()) {
        SCOPED_TRACE(product.name);
        EXPECT_EXIT(std::_Exit(codeUnderFileLimit(product)), ::testing::ExitedWithCode(product.finalisation),
                    "");
    }
}

TEST_F(ShareOutput, WorkerThreadsRenderSideBySide) {
    ScopedShareHooks scoped;
    const WallComposition day = ShareRenderTestRunner::makeDailyComposition();
    QFuture<QString> still = QtConcurrent::run([day] { return renderStaticImage(day, 1080, 1350, ".png"); });
    QFuture<QString> card = QtConcurrent::run([day] { return renderDailyOGCard(day); });
    QFuture<QString> week =
        QtConcurrent::run([] { return renderWeeklyOGCard(ShareRenderTestRunner::makeWeeklyRecapFixture()); });
    const QImage onMain = paintDailyOGCard(day);
    EXPECT_EQ(QImage(card.result()).convertToFormat(QImage::Format_RGB32),
              onMain.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(QImage(still.result()).size(), QSize(1080, 1350));
    EXPECT_EQ(QImage(week.result()).size(), QSize(1200, 630));
}

TEST_F(ShareOutput, AStillOfNoSizeOrASuffixThatIsAPathFails) {
    ScopedShareHooks scoped;
    const WallComposition day = dayOf(3);
    struct Case {
        int width, height;
        QString suffix;
        int code;
    };
    for (const Case& c : std::vector<Case>{{0, 1350, ".png", 20},
                                           {1080, -1, ".png", 20},
                                           {1080, 1350, "/../../escape.png", 22},
                                           {1080, 1350, "/x", 22}}) {
        const auto failure = failureOf([&] { return renderStaticImage(day, c.width, c.height, c.suffix); });
        ASSERT_TRUE(failure.has_value()) << c.suffix.toStdString();
        EXPECT_EQ(failure->first, c.code) << c.width << "x" << c.height << c.suffix.toStdString();
    }
    EXPECT_TRUE(scoped.entries().isEmpty());
    // A small still is still a whole picture.
    EXPECT_EQ(QImage(renderStaticImage(day, 200, 300, ".png")).size(), QSize(200, 300));
}
