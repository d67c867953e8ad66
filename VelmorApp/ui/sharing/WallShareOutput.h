#pragma once

#include <QImage>
#include <QString>

class QPainter;
class ReplacingFile;

// How a share image becomes a file: its canvas, its name in the output folder, and the errors of its
// product's table (canvas, destination, finalisation).
namespace WallShareRenderer::Output {

struct Product {
    const char* prefix;
    int canvasCode, destinationCode, finalisationCode;
    const char* canvasText;
    const char* destinationText;
    const char* finalisationText;
};

[[noreturn]] void fail(int code, const QString& description);

// A transparent canvas of the size, ARGB32 premultiplied (one pixel a point), or the canvas error.
QImage canvas(int width, int height, const Product& product);
// Antialiased shapes, texts and scaled images.
void prepare(QPainter& painter);
// The name: prefix, eight characters of a fresh UUID, suffix.
QString fileName(const Product& product, const QString& suffix);
// The picture as a PNG in the output folder; the file's absolute path.
QString writePNG(const QImage& image, const Product& product, const QString& suffix);

} // namespace WallShareRenderer::Output
