// The mark's constant artwork: its network, the four measure icons, and the menu-bar image drawn
// from the same network.
#include "ui/design/QuorrinBrand.h"
#include "ui/glyph/GlyphMarkData.h"

#include <QLineF>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GlyphMarkData, TheNetworkHas26NodesAnd40EdgesInsideTheBox) {
    const auto& nodes = GlyphMarkData::nodes();
    const auto& edges = GlyphMarkData::edges();
    ASSERT_EQ(nodes.size(), 26u);
    ASSERT_EQ(edges.size(), 40u);
    EXPECT_DOUBLE_EQ(nodes[9].x, 58.1);
    EXPECT_DOUBLE_EQ(nodes[17].r, 6.0);
    EXPECT_DOUBLE_EQ(nodes[25].y, 83.2);
    EXPECT_EQ(edges.front(), std::make_pair(0, 1));
    EXPECT_EQ(edges[20], std::make_pair(10, 13));
    EXPECT_EQ(edges.back(), std::make_pair(24, 25));
    for (const auto& [a, b] : edges) {
        EXPECT_LT(a, b);
        EXPECT_LT(b, 26);
    }
    for (const auto& n : nodes)
        EXPECT_TRUE(n.x - n.r > 0 && n.x + n.r < 100 && n.y - n.r > 0 && n.y + n.r < 100);
}

// A stroke's commands: letter and the numbers after it.
struct Command {
    QChar letter;
    std::vector<double> numbers;
};

std::optional<std::vector<Command>> parse(const QString& path, QString* why) {
    static const QRegularExpression token(QStringLiteral("([MLCZ])|(\\d{1,3}\\.\\d)(?![\\d.])|([ ,])|(.)"));
    std::vector<Command> commands;
    for (auto it = token.globalMatch(path); it.hasNext();) {
        const auto m = it.next();
        if (m.hasCaptured(4)) {
            *why = QStringLiteral("unexpected '") + m.captured(4) + QStringLiteral("' at ") +
                   QString::number(m.capturedStart());
            return std::nullopt;
        }
        if (m.hasCaptured(1)) {
            commands.push_back({m.captured(1).at(0), {}});
        } else if (m.hasCaptured(2)) {
            if (commands.empty()) {
                *why = QStringLiteral("a number before any command");
                return std::nullopt;
            }
            commands.back().numbers.push_back(m.captured(2).toDouble());
        }
    }
    return commands;
}

TEST(GlyphMarkData, FourIconsOfTheirStrokeCountsAndWidthsInAbsoluteOneDecimalPaths) {
    const struct {
        const char* measure;
        double width;
        int strokes;
    } expected[] = {{"information_management", 2.29, 12},
                    {"task_management", 2.45, 31},
                    {"breadth_of_approach", 2.99, 13},
                    {"quantitative", 2.94, 8}};
    const auto& icons = GlyphMarkData::icons();
    ASSERT_EQ(icons.size(), 4u);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.measure);
        const auto it = icons.find(QString::fromLatin1(e.measure));
        ASSERT_NE(it, icons.end());
        EXPECT_DOUBLE_EQ(it->second.width, e.width);
        ASSERT_EQ(it->second.strokes.size(), e.strokes);
        for (const QString& stroke : it->second.strokes) {
            SCOPED_TRACE(stroke.toStdString());
            QString why;
            const auto commands = parse(stroke, &why);
            ASSERT_TRUE(commands) << why.toStdString();
            ASSERT_FALSE(commands->empty());
            EXPECT_EQ(commands->front().letter, u'M');
            for (const Command& c : *commands) {
                const std::size_t pairs = c.letter == u'C' ? 3 : c.letter == u'Z' ? 0 : 1;
                EXPECT_EQ(c.numbers.size(), 2 * pairs) << "command " << c.letter.toLatin1();
                for (const double v : c.numbers)
                    EXPECT_TRUE(v >= 0 && v <= 100) << v;
            }
        }
    }
}

TEST(GlyphMarkData, TheQuotedRowsStandWhereTheyBelong) {
    const auto& icons = GlyphMarkData::icons();
    const QStringList& quant = icons.at(QStringLiteral("quantitative")).strokes;
    const QStringList bars{"M54.2,51.2 L70.9,51.2", "M33.1,59.8 L42.9,59.8", "M39.1,41.5 L39.1,49.6",
                           "M30.7,41.2 L38.8,41.2", "M47.2,41.2 L39.4,41.2", "M39.1,33.1 L39.1,41.0"};
    EXPECT_EQ(quant.mid(2), bars);
    // The outer and inner frames: closed curves of 8 to 10 cubic segments.
    for (int frame : {0, 1}) {
        SCOPED_TRACE(frame);
        const QString& stroke = quant.at(frame);
        EXPECT_TRUE(stroke.endsWith(u'Z'));
        const auto cubics = stroke.count(u'C');
        EXPECT_GE(cubics, 8);
        EXPECT_LE(cubics, 10);
        EXPECT_FALSE(stroke.contains(u'L'));
    }
    EXPECT_TRUE(quant.at(1).startsWith(QStringLiteral("M21.6,30.2C20.8,31.2 20.4,27.4 20.2,33.4")));

    const QStringList& list = icons.at(QStringLiteral("information_management")).strokes;
    for (const char* line :
         {"M20.2,67.7 L79.8,67.7", "M20.4,50.0 L79.6,50.0", "M20.4,56.5 L79.6,56.5", "M20.4,62.1 L79.6,62.1"})
        EXPECT_TRUE(list.contains(QString::fromLatin1(line))) << line;
}

// The shipped menu-bar image is the network: ink on every dot and along every line, none away from it.
TEST(GlyphMarkData, TheMenuBarImageIsTheNetworkInBlack) {
    const auto art = QuorrinBrand::bundleImage(QStringLiteral("MenuBarIcon"));
    ASSERT_TRUE(art);
    ASSERT_EQ(art->deviceIndependentSize(), QSizeF(18, 18));
    const QImage image = art->convertToFormat(QImage::Format_ARGB32);
    const double toPixels = image.width() / 100.0; // mark units to the image's pixels
    const auto& nodes = GlyphMarkData::nodes();
    const auto alphaAt = [&](QPointF unit) {
        return image.pixelColor(int(unit.x() * toPixels), int(unit.y() * toPixels)).alpha();
    };
    for (const auto& n : nodes)
        EXPECT_GT(alphaAt({n.x, n.y}), 200) << n.x << "," << n.y;
    for (const auto& [a, b] : GlyphMarkData::edges()) {
        const QPointF mid((nodes[a].x + nodes[b].x) / 2, (nodes[a].y + nodes[b].y) / 2);
        EXPECT_GT(alphaAt(mid), 60) << a << "-" << b;
    }
    // Pixels whose centre lies 6 units or more from every dot and line are clear.
    const auto distance = [&](QPointF p) {
        double best = 1e9;
        for (const auto& n : nodes)
            best = std::min(best, std::hypot(p.x() - n.x, p.y() - n.y) - n.r);
        for (const auto& [a, b] : GlyphMarkData::edges()) {
            const QPointF u(nodes[a].x, nodes[a].y), v(nodes[b].x, nodes[b].y);
            const QPointF d = v - u;
            const double t = std::clamp(QPointF::dotProduct(p - u, d) / QPointF::dotProduct(d, d), 0.0, 1.0);
            best = std::min(best, QLineF(p, u + t * d).length());
        }
        return best;
    };
    int clear = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 0)
                EXPECT_EQ(c.rgb() & 0xFFFFFF, 0u);
            if (distance(QPointF(x + 0.5, y + 0.5) / toPixels) >= 6) {
                ++clear;
                EXPECT_EQ(c.alpha(), 0) << x << "," << y;
            }
        }
    EXPECT_GT(clear, 400);
}

} // namespace
