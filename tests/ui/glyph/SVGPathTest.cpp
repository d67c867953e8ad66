// The icon path reader: what each string draws, and that bad strings draw less instead of crashing.
#include "ui/glyph/GlyphMarkData.h"
#include "ui/glyph/SVGPath.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <vector>

namespace {

struct Element {
    QPainterPath::ElementType type;
    double x;
    double y;
    bool operator==(const Element&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Element& e) {
    return os << "{" << int(e.type) << ", " << e.x << ", " << e.y << "}";
}

std::vector<Element> elements(const QPainterPath& path) {
    std::vector<Element> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        out.push_back({e.type, e.x, e.y});
    }
    return out;
}

constexpr auto Move = QPainterPath::MoveToElement;
constexpr auto Line = QPainterPath::LineToElement;
constexpr auto Curve = QPainterPath::CurveToElement;
constexpr auto Data = QPainterPath::CurveToDataElement;

struct Case {
    const char* name;
    const char* text;
    std::vector<Element> expected;
};

TEST(SVGPath, ReadsTheRestrictedSyntax) {
    const std::vector<Case> cases{
        {"one horizontal segment", "M20.4,50.0 L79.6,50.0", {{Move, 20.4, 50}, {Line, 79.6, 50}}},
        {"a minus sign separates", "M10-5", {{Move, 10, -5}}},
        {"surplus numbers ignored, no implicit line", "M1,2 3,4", {{Move, 1, 2}}},
        {"cubic", "M0,0 C1,2 3,4 5,6", {{Move, 0, 0}, {Curve, 1, 2}, {Data, 3, 4}, {Data, 5, 6}}},
        {"cubic short of six numbers does nothing", "M0,0 C1,2 3,4 5", {{Move, 0, 0}}},
        {"close returns to the start",
         "M0,0 L10,0 L10,10 Z",
         {{Move, 0, 0}, {Line, 10, 0}, {Line, 10, 10}, {Line, 0, 0}}},
        {"no separator needed before a command", "M1,1L2,2", {{Move, 1, 1}, {Line, 2, 2}}},
        {"fractions without a leading digit", "M.5,-.25", {{Move, 0.5, -0.25}}},
        {"empty", "", {}},
        {"minus signs alone", "--", {}},
        {"exponent dropped", "M1e5,2", {}},
        {"nan and inf dropped", "Mnan,inf", {}},
        {"two dots dropped", "M1.2.3,4", {}},
        {"line before any move is dropped", "L5,5", {}},
        {"relative and other commands not recognised", "M1,1 l2,2 H5", {{Move, 1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(elements(SVGPath::cgPath(QString::fromUtf8(c.text))), c.expected);
    }
}

TEST(SVGPath, HugeInputsStayBounded) {
    // 10,000 numbers after one move: only the first pair counts.
    QString many = QStringLiteral("M");
    for (int i = 0; i < 10000; ++i)
        many += QString::number(i) + QLatin1Char(',');
    EXPECT_EQ(elements(SVGPath::cgPath(many)), (std::vector<Element>{{Move, 0, 1}}));

    // A digit string past double's range overflows to infinity and is dropped.
    const QString huge = QStringLiteral("M") + QString(400, QLatin1Char('9')) + QStringLiteral(",1 L2,3");
    EXPECT_EQ(elements(SVGPath::cgPath(huge)), (std::vector<Element>{}));
}

TEST(SVGPath, EveryIconStrokeDraws) {
    ASSERT_EQ(GlyphMarkData::icons().size(), 4u);
    for (const auto& [measure, icon] : GlyphMarkData::icons()) {
        SCOPED_TRACE(measure.toStdString());
        ASSERT_FALSE(icon.strokes.isEmpty());
        for (const auto& stroke : icon.strokes) {
            const QPainterPath path = SVGPath::cgPath(stroke);
            EXPECT_GT(path.elementCount(), 1) << stroke.toStdString();
            EXPECT_GT(path.length(), 0) << stroke.toStdString();
            // The artwork lives in its 100 × 100 box.
            for (int i = 0; i < path.elementCount(); ++i) {
                const QPointF point = path.elementAt(i);
                EXPECT_TRUE(point.x() >= 0 && point.x() <= 100 && point.y() >= 0 && point.y() <= 100)
                    << stroke.toStdString();
            }
        }
    }
}

TEST(SVGPath, StarIsFourPointedOfRadiusOne) {
    const QPainterPath& star = SVGPath::star();
    EXPECT_EQ(&star, &SVGPath::star()); // built once
    EXPECT_EQ(star.boundingRect(), QRectF(-1, -1, 2, 2));
    for (const QPointF tip : {QPointF(0, -0.99), QPointF(0.99, 0), QPointF(0, 0.99), QPointF(-0.99, 0)})
        EXPECT_TRUE(star.contains(tip)) << tip.x() << "," << tip.y();
    EXPECT_TRUE(star.contains(QPointF(0, 0)));
    // Deeply pinched: the diagonal halfway out lies outside.
    EXPECT_FALSE(star.contains(QPointF(0.35, 0.35)));
    EXPECT_FALSE(star.contains(QPointF(-0.35, -0.35)));
}

} // namespace
