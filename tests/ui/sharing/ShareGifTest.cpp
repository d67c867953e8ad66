// The animated wall read back with giflib: its structure (frames, one colour table, delays, loop), its
// first and last frames, and the progress it reports.
#include "ShareTestSupport.h"

#include "core/Logger.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstring>

#include <gif_lib.h>

using namespace WallShareRenderer;
using Kind = PatternLabelCatalog::PatternCode::Kind;

namespace {

struct ReadBack {
    int width = 0, height = 0;
    int globalColors = 0;
    std::vector<QRgb> table;
    int frames = 0;
    int localTables = 0;
    int partialFrames = 0;
    std::vector<int> delays;
    std::optional<int> loopCount;
    std::vector<GifByteType> first, last;
    QString error;

    QColor colorAt(const std::vector<GifByteType>& frame, QPointF p) const {
        return QColor(table[frame[std::size_t(int(p.y())) * std::size_t(width) + std::size_t(int(p.x()))]]);
    }
};

ReadBack readGif(const QString& path) {
    ReadBack r;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif) {
        r.error = QString::fromLatin1(GifErrorString(error));
        return r;
    }
    r.width = gif->SWidth;
    r.height = gif->SHeight;
    if (gif->SColorMap) {
        r.globalColors = gif->SColorMap->ColorCount;
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType c = gif->SColorMap->Colors[i];
            r.table.push_back(qRgb(c.Red, c.Green, c.Blue));
        }
    }
    std::vector<GifByteType> frame;
    GifRecordType record;
    bool netscape = false;
    do {
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            break;
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                break;
            const GifImageDesc& d = gif->Image;
            r.localTables += d.ColorMap != nullptr;
            r.partialFrames += d.Left != 0 || d.Top != 0 || d.Width != r.width || d.Height != r.height;
            frame.assign(std::size_t(d.Width) * std::size_t(d.Height), 0);
            for (int y = 0; y < d.Height; ++y)
                if (DGifGetLine(gif, frame.data() + std::size_t(y) * std::size_t(d.Width), d.Width) ==
                    GIF_ERROR)
                    break;
            if (r.frames == 0)
                r.first = frame;
            r.last = frame;
            ++r.frames;
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                break;
            bool firstBlock = true;
            while (block) {
                if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4)
                    r.delays.push_back(block[2] | (block[3] << 8));
                if (code == APPLICATION_EXT_FUNC_CODE && firstBlock)
                    netscape = block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
                else if (code == APPLICATION_EXT_FUNC_CODE && netscape && block[0] >= 3 && block[1] == 1)
                    r.loopCount = block[2] | (block[3] << 8);
                firstBlock = false;
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    break;
            }
        }
    } while (record != TERMINATE_RECORD_TYPE);
    DGifCloseFile(gif, &error);
    return r;
}

} // namespace

class ShareGif : public ShareTest {};

TEST_F(ShareGif, NinetyFullFramesOverOneTableLoopingForEver) {
    WallShareRenderer::Testing::Hooks hooks;
    hooks.brandIcon = std::optional<QImage>(); // and the footer says so once a frame
    ScopedShareHooks scoped(hooks);
    const QString missing = QStringLiteral("WallShareRenderer: brain-color icon missing from bundle");
    auto logged = [&] {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count(missing.toUtf8())) : 0;
    };
    const int before = logged();

    const WallComposition day = dayOf(30);
    std::vector<double> progress;
    const QString path = renderGIF(day, [&](double p) { progress.push_back(p); });
    EXPECT_EQ(logged() - before, gifFrameCount);

    EXPECT_TRUE(QFileInfo(path).isAbsolute());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("quorrin-wall-"));
    EXPECT_TRUE(path.endsWith(".gif"));
    const ReadBack gif = readGif(path);
    ASSERT_TRUE(gif.error.isEmpty()) << gif.error.toStdString();
    EXPECT_EQ(gif.width, portraitWidth);
    EXPECT_EQ(gif.height, portraitHeight);
    EXPECT_EQ(gif.frames, gifFrameCount);
    EXPECT_EQ(gif.partialFrames, 0);
    EXPECT_EQ(gif.localTables, 0);
    EXPECT_GT(gif.globalColors, 0);
    EXPECT_LE(gif.globalColors, 256);
    ASSERT_EQ(gif.delays.size(), std::size_t(gifFrameCount));
    for (int i = 0; i < gifFrameCount; ++i)
        EXPECT_EQ(gif.delays[std::size_t(i)], i % 3 == 2 ? 6 : 7) << "frame " << i;
    EXPECT_EQ(gif.loopCount, 0);

    // Frame 0 is the background alone.
    ASSERT_FALSE(gif.first.empty());
    EXPECT_TRUE(
        std::all_of(gif.first.begin(), gif.first.end(), [&](GifByteType i) { return i == gif.first[0]; }));
    EXPECT_EQ(QColor(gif.table[gif.first[0]]), frameBackground());
    // The last frame's tiles are the still's, colour for colour (flat colours are in the table).
    const QImage still = paintStaticImage(day, portraitWidth, portraitHeight);
    const TileGrid grid = frameGrid(portraitWidth, portraitHeight, 30);
    for (int i = 0; i < 30; ++i) {
        const QPointF centre = grid.tile(i).center();
        EXPECT_EQ(gif.colorAt(gif.last, centre), still.pixelColor(centre.toPoint())) << "tile " << i;
    }

    // A second decoder (Qt's) reads the same animation.
    QImageReader qt(path);
    EXPECT_EQ(qt.imageCount(), gifFrameCount);
    EXPECT_EQ(qt.loopCount(), -1) << "Qt's name for looping for ever";
    const QImage firstFrame = qt.read();
    ASSERT_FALSE(firstFrame.isNull());
    EXPECT_EQ(firstFrame.pixelColor(540, 675), frameBackground());
    EXPECT_EQ(qt.nextImageDelay(), 70);

    ASSERT_EQ(progress.size(), std::size_t(gifFrameCount + 1));
    for (int i = 0; i < gifFrameCount; ++i)
        EXPECT_DOUBLE_EQ(progress[std::size_t(i)], i / 90.0);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_EQ(scoped.entries(), QStringList{QFileInfo(path).fileName()}) << "no temporary file is left";
}

TEST_F(ShareGif, AWallOfTwoHundredEndsWithEveryTileFinal) {
    ScopedShareHooks scoped;
    const WallComposition day = dayOf(200, Kind::stillResolving);
    const ReadBack gif = readGif(renderGIF(day));
    ASSERT_EQ(gif.frames, gifFrameCount);
    const QImage still = paintStaticImage(day, portraitWidth, portraitHeight);
    const TileGrid grid = frameGrid(portraitWidth, portraitHeight, 200);
    for (int i = 0; i < 200; ++i) {
        const QPointF centre = grid.tile(i).center();
        EXPECT_EQ(gif.colorAt(gif.last, centre), still.pixelColor(centre.toPoint())) << "tile " << i;
    }
    saveSharePicture([&] { return paintGIFFrame(day, 89); }, QStringLiteral("gif"),
                     QStringLiteral("200-last-frame"));
}
