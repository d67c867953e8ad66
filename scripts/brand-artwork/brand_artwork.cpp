// Draws the brand's own images and writes each as an SVG source and as PNGs at 1x and @2x:
//   brain-color: a brain-like mark, two hemispheres of rounded strokes in the four lens colours;
//   wordmark:    the word "Pondrel" in Inter Bold in the brand's primary colour, on transparent;
//   MenuBarIcon: the product mark's network of dots and lines (GlyphMarkData), black on transparent.
// Usage: brand_artwork <output folder>. Needs only Inter (Debian's fonts-inter); no network.
#include "ui/glyph/GlyphMarkData.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Shape {
    QPainterPath path;
    QColor color;
    double strokeWidth = 0; // 0: filled
};

struct Artwork {
    QString name;
    QSize size; // at 1x
    std::vector<Shape> shapes;
};

const QColor purple(0x7F77DD), teal(0x5DCAA5), pink(0xED93B1), coral(0xE8A338), primary(0x6182F7);

QPainterPath mirrored(const QPainterPath& path, double width) {
    QTransform flip;
    flip.translate(width, 0);
    flip.scale(-1, 1);
    return flip.map(path);
}

Artwork brain() {
    const double stroke = 4.5;
    // The left hemisphere: an upper and a lower lobe, each an outer arc, a fold and its half of the
    // midline; the right one is its mirror image.
    QPainterPath upper;
    upper.moveTo(29, 9);
    upper.cubicTo(22, 4, 13, 6, 12, 15);
    upper.cubicTo(5, 17, 4, 27, 10, 30);
    upper.moveTo(29, 9);
    upper.lineTo(29, 30);
    upper.moveTo(18, 20);
    upper.cubicTo(22, 18, 25, 22, 23, 25);
    QPainterPath lower;
    lower.moveTo(10, 35);
    lower.cubicTo(4, 39, 6, 49, 14, 50);
    lower.cubicTo(16, 57, 26, 58, 29, 54);
    lower.moveTo(29, 35);
    lower.lineTo(29, 54);
    lower.moveTo(17, 40);
    lower.cubicTo(21, 38, 25, 42, 22, 46);
    return {QStringLiteral("brain-color"),
            {64, 64},
            {{upper, purple, stroke},
             {lower, teal, stroke},
             {mirrored(upper, 64), pink, stroke},
             {mirrored(lower, 64), coral, stroke}}};
}

Artwork wordmark() {
    const int id =
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/opentype/inter/Inter-Bold.otf"));
    if (id < 0) {
        std::fprintf(stderr, "brand_artwork: Inter Bold not found (install fonts-inter)\n");
        std::exit(1);
    }
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setWeight(QFont::Bold);
    font.setPixelSize(32);
    font.setKerning(true);
    QPainterPath text;
    text.addText(0, 0, font, QStringLiteral("Pondrel"));
    text.setFillRule(Qt::WindingFill);
    const QRectF bounds = text.boundingRect();
    const double pad = 2;
    text.translate(pad - bounds.left(), pad - bounds.top());
    const QSize size(int(std::ceil(bounds.width() + 2 * pad)), int(std::ceil(bounds.height() + 2 * pad)));
    return {QStringLiteral("wordmark"), size, {{text, primary, 0}}};
}

// The mark's 100-unit box drawn 18 points wide: its lines a little heavier and its dots a little larger
// than the mark's own radii, so the network still reads at that size.
Artwork menuBarIcon() {
    const double scale = 18.0 / 100.0;
    const double lineWidth = 3.6;
    const double dotScale = 1.3;
    QPainterPath lines;
    const auto& nodes = GlyphMarkData::nodes();
    for (const auto& [a, b] : GlyphMarkData::edges()) {
        lines.moveTo(nodes[a].x * scale, nodes[a].y * scale);
        lines.lineTo(nodes[b].x * scale, nodes[b].y * scale);
    }
    QPainterPath dots;
    dots.setFillRule(Qt::WindingFill);
    for (const GlyphMarkData::Node& node : nodes)
        dots.addEllipse(QPointF(node.x * scale, node.y * scale), node.r * dotScale * scale,
                        node.r * dotScale * scale);
    return {QStringLiteral("MenuBarIcon"), {18, 18}, {{lines, Qt::black, lineWidth * scale}, {dots, Qt::black, 0}}};
}

QString number(double value) {
    return QString::number(std::round(value * 100) / 100, 'g', 8);
}

QString svgPath(const QPainterPath& path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            d += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::LineToElement:
            d += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x), number(end.y));
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return d;
}

bool writeSvg(const Artwork& art, const QString& folder) {
    QFile file(folder + QLatin1Char('/') + art.name + QStringLiteral(".svg"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << art.size.width() << "\" height=\""
        << art.size.height() << "\" viewBox=\"0 0 " << art.size.width() << ' ' << art.size.height()
        << "\">\n";
    for (const Shape& s : art.shapes) {
        out << "  <path d=\"" << svgPath(s.path) << "\" ";
        if (s.strokeWidth > 0)
            out << "fill=\"none\" stroke=\"" << s.color.name().toUpper() << "\" stroke-width=\""
                << number(s.strokeWidth) << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
        else
            out << "fill=\"" << s.color.name().toUpper() << "\" fill-rule=\"nonzero\"/>\n";
    }
    out << "</svg>\n";
    return true;
}

bool writePng(const Artwork& art, const QString& folder, int scale) {
    QImage image(art.size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    for (const Shape& s : art.shapes) {
        if (s.strokeWidth > 0) {
            p.setPen(QPen(s.color, s.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(s.color);
        }
        p.drawPath(s.path);
    }
    p.end();
    const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
    return image.save(folder + QLatin1Char('/') + art.name + suffix + QStringLiteral(".png"), "PNG");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: brand_artwork <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (const Artwork& art : {brain(), wordmark(), menuBarIcon()}) {
        if (!writeSvg(art, folder) || !writePng(art, folder, 1) || !writePng(art, folder, 2)) {
            std::fprintf(stderr, "brand_artwork: cannot write %s into %s\n", qPrintable(art.name), argv[1]);
            return 1;
        }
        std::printf("%s: %dx%d\n", qPrintable(art.name), art.size.width(), art.size.height());
    }
    return 0;
}
