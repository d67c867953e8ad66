#include "ui/sharing/WallShareDrawing.h"
#include "ui/sharing/WallShareOutput.h"
#include "ui/sharing/WallShareSeams.h"

#include "Platform/foundation/ReplacingFile.h"
#include "Platform/imaging/GifEncoder.h"
#include "Platform/imaging/GifPalette.h"

#include <QFileInfo>
#include <QPainter>

namespace WallShareRenderer {

namespace {

const Output::Product animatedWall{"quorrin-wall-",
                                   11,
                                   10,
                                   13,
                                   "Failed to allocate frame CGContext",
                                   "CGImageDestinationCreateWithURL returned nil",
                                   "CGImageDestinationFinalize returned false"};
constexpr int frameCode = 12;

// 1/15 s cannot be written in hundredths: 7, 7, 6 keeps three frames at 0.2 s.
int delayOf(int frame) {
    return frame % 3 == 2 ? 6 : 7;
}

// GIF keeps one bit of alpha: a frame is drawn over the wall's background, so frame 0 is that
// background alone. `canvas` is reused from frame to frame, cleared first.
void drawGIFFrame(QImage& canvas, const WallComposition& composition, const Plan& plan, int index,
                  ShareCache& cache) {
    canvas.fill(frameBackground());
    QPainter painter(&canvas);
    Output::prepare(painter);
    drawFrame(painter, portraitWidth, portraitHeight, index / 15.0, plan, composition, cache);
}

} // namespace

QImage paintGIFFrame(const WallComposition& composition, int index) {
    QImage canvas = Output::canvas(portraitWidth, portraitHeight, animatedWall);
    ShareCache cache;
    drawGIFFrame(canvas, composition, buildPlan(composition.tiles), index, cache);
    return canvas;
}

QString renderGIF(const WallComposition& composition, const std::function<void(double)>& progress) {
    ReplacingFile file(Seams::outputFolder(), Output::fileName(animatedWall, QStringLiteral(".gif")));
    if (!file.isOpen())
        Output::fail(animatedWall.destinationCode, QString::fromLatin1(animatedWall.destinationText));
    auto finalisationFailed = [] {
        Output::fail(animatedWall.finalisationCode, QString::fromLatin1(animatedWall.finalisationText));
    };

    const Plan plan = buildPlan(composition.tiles);
    ShareCache cache;
    QImage canvas = Output::canvas(portraitWidth, portraitHeight, animatedWall);
    // One table for every frame, from the finished wall, so its flat colours stay exact. That last
    // frame is drawn first and kept as indices: each frame, its footer included, is drawn once.
    drawGIFFrame(canvas, composition, plan, gifFrameCount - 1, cache);
    GifPalette palette = GifPalette::fromImage(canvas);
    std::vector<std::uint8_t> lastFrame;
    palette.map(canvas, lastFrame);

    GifEncoder encoder(file.descriptor(), portraitWidth, portraitHeight, palette.colors(), 0);
    if (!encoder.isOpen()) {
        if (encoder.failure() == GifEncoder::Failure::write)
            finalisationFailed();
        Output::fail(animatedWall.destinationCode, QString::fromLatin1(animatedWall.destinationText));
    }
    std::vector<std::uint8_t> indices;
    // Frames are drawn into two canvases in turn, so the frame before is at hand: only the rows that
    // changed since are mapped again.
    QImage canvases[2] = {canvas, Output::canvas(portraitWidth, portraitHeight, animatedWall)};
    canvas = QImage();
    for (int i = 0; i < gifFrameCount; ++i) {
        if (Seams::fails(animatedWall.canvasCode))
            Output::fail(animatedWall.canvasCode, QString::fromLatin1(animatedWall.canvasText));
        const bool last = i == gifFrameCount - 1;
        if (!last) {
            QImage& frame = canvases[i % 2];
            drawGIFFrame(frame, composition, plan, i, cache);
            if (i == 0)
                palette.map(frame, indices);
            else
                palette.mapChanges(frame, canvases[(i + 1) % 2], indices);
        }
        if (Seams::fails(frameCode) ||
            !encoder.addFrame(last ? lastFrame.data() : indices.data(), delayOf(i))) {
            if (encoder.failure() == GifEncoder::Failure::write)
                finalisationFailed();
            Output::fail(frameCode,
                         QStringLiteral("Failed to extract CGImage for frame ") + QString::number(i));
        }
        if (progress)
            progress(double(i) / gifFrameCount);
    }
    if (!encoder.finish() || !file.commit())
        finalisationFailed();
    if (progress)
        progress(1.0);
    return QFileInfo(file.path()).absoluteFilePath();
}

} // namespace WallShareRenderer
