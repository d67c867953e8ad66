#include "ui/sharing/WallShareOutput.h"
#include "ui/sharing/WallShareRenderer.h"
#include "ui/sharing/WallShareSeams.h"

#include "Platform/foundation/ReplacingFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

namespace WallShareRenderer::Output {

namespace {

// Qt's PNG quality picks zlib's level as (100 - quality) * 9 / 91: 66 gives 3. The images are
// mostly flat colour, which a light level already packs well.
constexpr int pngQuality = 66;

} // namespace

void fail(int code, const QString& description) {
    throw WallShareRendererError(code, description);
}

QImage canvas(int width, int height, const Product& product) {
    if (Seams::fails(product.canvasCode) || width <= 0 || height <= 0)
        fail(product.canvasCode, QString::fromLatin1(product.canvasText));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        fail(product.canvasCode, QString::fromLatin1(product.canvasText));
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter& painter) {
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
}

QString fileName(const Product& product, const QString& suffix) {
    return QString::fromLatin1(product.prefix) + Seams::uniquePart() + suffix;
}

QString writePNG(const QImage& image, const Product& product, const QString& suffix) {
    ReplacingFile file(Seams::outputFolder(), fileName(product, suffix));
    if (!file.isOpen())
        fail(product.destinationCode, QString::fromLatin1(product.destinationText));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(pngQuality);
        // Every product paints its whole canvas opaque: written without alpha, as the same pixels.
        const QImage opaque(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                            QImage::Format_RGB32);
        if (!writer.write(opaque))
            fail(product.finalisationCode, QString::fromLatin1(product.finalisationText));
    }
    if (!file.write(bytes.constData(), std::size_t(bytes.size())) || !file.commit())
        fail(product.finalisationCode, QString::fromLatin1(product.finalisationText));
    return QFileInfo(file.path()).absoluteFilePath();
}

} // namespace WallShareRenderer::Output
