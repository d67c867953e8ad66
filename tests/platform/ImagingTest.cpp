// The GIF colour table and the file that appears only when whole.
#include "Platform/foundation/ReplacingFile.h"
#include "Platform/imaging/GifEncoder.h"
#include "Platform/imaging/GifPalette.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <functional>
#include <sys/stat.h>

namespace {

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

TEST(GifPalette, FlatAreasStayExactAndTheRestGoesToTheNearest) {
    // 200 flat colours (more than are kept exactly), a soft gradient, a few stray pixels.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(qRgb(244, 246, 250));
    {
        QPainter p(&image);
        for (int i = 0; i < 200; ++i)
            p.fillRect((i % 20) * 20, (i / 20) * 10, 20, 10, QColor(i, 255 - i, (i * 7) % 256));
        QLinearGradient g(0, 200, 400, 200);
        g.setColorAt(0, Qt::black);
        g.setColorAt(1, Qt::white);
        p.fillRect(0, 200, 400, 100, g);
    }
    GifPalette palette = GifPalette::fromImage(image);
    ASSERT_LE(palette.colors().size(), 256u);
    EXPECT_EQ(palette.exactColorCount(), GifPalette::maxExactColors);
    // The most common colour first: the background.
    EXPECT_EQ(palette.colors().front(), qRgb(244, 246, 250));

    std::vector<std::uint8_t> indices;
    palette.map(image, indices);
    ASSERT_EQ(indices.size(), std::size_t(400 * 300));
    int exact = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const QRgb source = image.pixel(x, y);
            const QRgb mapped = palette.colors()[indices[std::size_t(y) * 400 + std::size_t(x)]];
            const bool inTable =
                std::find(palette.colors().begin(), palette.colors().end(), source) != palette.colors().end();
            if (inTable) {
                EXPECT_EQ(mapped, source) << x << "," << y;
                ++exact;
            } else if ((x + y) % 7 == 0) {
                // The nearest entry: none is closer.
                auto distance = [&](QRgb c) {
                    const int dr = qRed(c) - qRed(source), dg = qGreen(c) - qGreen(source),
                              db = qBlue(c) - qBlue(source);
                    return dr * dr + dg * dg + db * db;
                };
                for (QRgb c : palette.colors())
                    ASSERT_LE(distance(mapped), distance(c));
            }
        }
    EXPECT_GT(exact, 200 * 200 * 128 / 200);
    // A second pass maps alike (the cache remembers what the first found).
    std::vector<std::uint8_t> again;
    palette.map(image, again);
    EXPECT_EQ(again, indices);

    // The next frame changes a band of rows: mapping only those gives what a whole mapping gives.
    QImage next = image.copy();
    QPainter(&next).fillRect(30, 120, 50, 40, QColor(9, 200, 120));
    std::vector<std::uint8_t> changed = indices;
    palette.mapChanges(next, image, changed);
    std::vector<std::uint8_t> whole;
    palette.map(next, whole);
    EXPECT_EQ(changed, whole);
    EXPECT_NE(changed, indices);
}

TEST(GifPalette, APictureOfFewColoursKeepsThemAll) {
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgb(1, 2, 3));
    image.setPixel(4, 4, qRgb(200, 100, 0)); // one pixel: no flat area, yet nothing else competes
    GifPalette palette = GifPalette::fromImage(image);
    EXPECT_EQ(palette.colors(), (std::vector<QRgb>{qRgb(1, 2, 3), qRgb(200, 100, 0)}));
    EXPECT_EQ(palette.indexOf(qRgb(199, 101, 1)), 1);
}

TEST(ReplacingFile, AppearsWholeAtItsNameOrNotAtAll) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/image.png";
    {
        ReplacingFile file(dir.path(), "image.png");
        ASSERT_TRUE(file.isOpen()) << file.errorString().toStdString();
        EXPECT_TRUE(file.write("abc", 3));
        EXPECT_FALSE(QFile::exists(target)) << "nothing at the name before the commit";
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file.temporaryPath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(file.commit());
    }
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("abc"));
    EXPECT_EQ(entries(dir.path()), QStringList{"image.png"});

    {
        ReplacingFile abandoned(dir.path(), "other.png");
        ASSERT_TRUE(abandoned.isOpen());
        abandoned.write("x", 1);
    }
    EXPECT_EQ(entries(dir.path()), QStringList{"image.png"}) << "an uncommitted file leaves nothing";

    for (const QString& bad :
         {QString(), QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("../x")}) {
        ReplacingFile file(dir.path(), bad);
        EXPECT_FALSE(file.isOpen()) << bad.toStdString();
    }
    ReplacingFile missing(dir.path() + "/none", "x");
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.errorString().isEmpty());
}

TEST(GifEncoder, WritesWhatGiflibReadsBack) {
    QTemporaryDir dir;
    const std::vector<QRgb> colors{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0)};
    {
        ReplacingFile file(dir.path(), "a.gif");
        GifEncoder encoder(file.descriptor(), 4, 2, colors, 0);
        ASSERT_TRUE(encoder.isOpen());
        const std::uint8_t frame1[8] = {0, 1, 2, 0, 1, 2, 0, 1};
        const std::uint8_t frame2[8] = {2, 2, 2, 2, 1, 1, 1, 1};
        EXPECT_TRUE(encoder.addFrame(frame1, 7));
        EXPECT_TRUE(encoder.addFrame(frame2, 6));
        EXPECT_TRUE(encoder.finish());
        EXPECT_EQ(encoder.failure(), GifEncoder::Failure::none);
        ASSERT_TRUE(file.commit());
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(dir.path() + "/a.gif").constData(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->ImageCount, 2);
    ASSERT_NE(gif->SColorMap, nullptr);
    EXPECT_EQ(gif->SColorMap->ColorCount, 4) << "padded to a power of two";
    EXPECT_EQ(gif->SColorMap->Colors[1].Red, 255);
    EXPECT_EQ(gif->SavedImages[1].RasterBits[0], 2);
    EXPECT_EQ(gif->SavedImages[0].RasterBits[7], 1);
    GraphicsControlBlock control;
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, 1, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, 6);
    DGifCloseFile(gif, &error);

    // Frames that fill the LZW table again and again, and frames of long runs, at every code size.
    struct Frame {
        int width, height, colors;
        std::function<std::uint8_t(int, int)> index;
    };
    std::uint32_t seed = 12345;
    auto random = [&seed](int, int) {
        seed = seed * 1664525u + 1013904223u;
        return std::uint8_t(seed >> 24);
    };
    const std::vector<Frame> frames{
        {257, 211, 256, random},
        {1080, 60, 256, [](int x, int y) { return std::uint8_t((x / 110 + y / 20) % 7); }},
        {33, 17, 2, [](int x, int y) { return std::uint8_t((x * y) % 2); }},
        {40, 40, 16, [](int x, int y) { return std::uint8_t((x ^ y) & 15); }},
        {1, 1, 4, [](int, int) { return std::uint8_t(3); }},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(std::to_string(f.width) + "x" + std::to_string(f.height));
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                pixels.push_back(f.index(x, y));
        {
            ReplacingFile file(dir.path(), "round.gif");
            GifEncoder encoder(file.descriptor(), f.width, f.height,
                               std::vector<QRgb>(std::size_t(f.colors), 0), 0);
            ASSERT_TRUE(encoder.addFrame(pixels.data(), 7));
            ASSERT_TRUE(encoder.addFrame(pixels.data(), 7)) << "a second frame starts its codes afresh";
            ASSERT_TRUE(encoder.finish());
            ASSERT_TRUE(file.commit());
        }
        GifFileType* back =
            DGifOpenFileName(QFile::encodeName(dir.path() + "/round.gif").constData(), &error);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(DGifSlurp(back), GIF_OK) << GifErrorString(back->Error);
        ASSERT_EQ(back->ImageCount, 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), back->SavedImages[i].RasterBits))
                << "frame " << i;
        DGifCloseFile(back, &error);
    }

    GifEncoder refused(-1, 4, 2, std::vector<QRgb>(300, 0), 0);
    EXPECT_FALSE(refused.isOpen());
    GifEncoder unwritable(-1, 4, 2, colors, 0);
    const std::uint8_t frame[8] = {};
    EXPECT_FALSE(unwritable.addFrame(frame, 7) && unwritable.finish());
    EXPECT_EQ(unwritable.failure(), GifEncoder::Failure::write);
}
