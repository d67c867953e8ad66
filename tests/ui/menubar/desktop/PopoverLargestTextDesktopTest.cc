// The built Pondrel, signed in on the test desktop at the largest text size, its popover opened by the
// desktop's own handler of "quorrin-velmorith://open": today's card and the "what we see" teaser read
// whole on the screen itself, as a user sees them, found in the screen's own pixels; and every text
// the popover shows passes the gallery check there (a popup is no child of its application on the
// accessibility bus: it is found as it shows).
#include "ui/design/QuorrinBrand.h"

#include "Platform/foundation/Iso8601.h"
#include "core/Config.h"
#include "store/Database.h"
#include "support/AtspiReader.h"
#include "support/RequiredPrograms.h"
#include "support/ScreenGallery.h"
#include "support/SignedInPondrel.h"

#include "PopoverWindow.h"

#include <QDeadlineTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QMap>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Grey levels, one per pixel, row by row.
std::vector<double> grey(const QImage& image) {
    std::vector<double> out;
    out.reserve(size_t(image.width()) * size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(qGray(image.pixel(x, y)));
    return out;
}

struct Match {
    double score = -1; // the normalised cross-correlation: 1 is the same picture
    QRect at;
};

// Where `text`, drawn as the program draws it (the font, its colour on its ground), shows best in
// `screen`. A text cut to "…" or drawn over matches nowhere well.
Match bestMatch(const QImage& screen, const QString& text, const QFont& font, const QColor& color,
                const QColor& ground) {
    const QFontMetricsF metrics(font);
    QImage sample(int(std::ceil(metrics.horizontalAdvance(text))) + 2, int(std::ceil(metrics.height())),
                  QImage::Format_ARGB32);
    sample.fill(ground);
    {
        QPainter p(&sample);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QPointF(1, metrics.ascent()), text);
    }
    const std::vector<double> t = grey(sample);
    const int tw = sample.width(), th = sample.height();
    double tMean = 0;
    for (double v : t)
        tMean += v;
    tMean /= double(t.size());
    double tNorm = 0;
    for (double v : t)
        tNorm += (v - tMean) * (v - tMean);
    const QImage shot = screen.convertToFormat(QImage::Format_ARGB32);
    const std::vector<double> s = grey(shot);
    const int sw = shot.width();
    Match best;
    for (int y = 0; y + th <= shot.height(); ++y) {
        for (int x = 0; x + tw <= sw; ++x) {
            double sum = 0, sumSquares = 0, cross = 0;
            for (int j = 0; j < th; ++j) {
                const double* row = &s[size_t(y + j) * size_t(sw) + size_t(x)];
                const double* sampleRow = &t[size_t(j) * size_t(tw)];
                for (int i = 0; i < tw; ++i) {
                    sum += row[i];
                    sumSquares += row[i] * row[i];
                    cross += row[i] * (sampleRow[i] - tMean);
                }
            }
            const double n = double(tw) * double(th);
            const double variance = sumSquares - sum * sum / n;
            if (variance <= 1 || tNorm <= 1)
                continue;
            const double score = cross / std::sqrt(variance * tNorm);
            if (score > best.score)
                best = {score, QRect(x, y, tw, th)};
        }
    }
    return best;
}

TEST(PopoverLargestTextDesktop, TodaysCardAndTheTeaserReadWholeOnTheScreen) {
    if (const auto missing = SignedInPondrel::missingDesktop())
        GTEST_SKIP() << missing->toStdString();
    REQUIRE_PROGRAMS(QStringLiteral("xdg-open"), QStringLiteral("import"), QStringLiteral("xdotool"));

    // Twenty prompts today, none scored yet, two rewrites, and three analysed days behind them, so
    // the teaser has a measure to feature.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime midnight(now.date(), QTime(0, 0));
    SignedInPondrel::Options options;
    options.seed = [&](Database& db) {
        for (int i = 0; i < 20; ++i) {
            const QDateTime at = std::max(midnight.addSecs(i), now.addSecs(-60 * (20 - i)));
            db.insertPrompt(Iso8601::velmor().string(at.toUTC()), QStringLiteral("com.openai.chat"),
                            QStringLiteral("a prompt"), QStringLiteral("a prompt"), QStringLiteral("none"));
        }
        db.recordRewriteEvent(QStringLiteral("task_management"), QStringLiteral("fix it"),
                              QStringLiteral("List the failing checks, then fix the first."));
        db.recordRewriteEvent(QStringLiteral("quantitative"), QStringLiteral("is it worth it"),
                              QStringLiteral("What would it cost per user per month?"));
        for (int day = 1; day <= 3; ++day)
            db.upsertDailyAnalysis(now.date().addDays(-day).toString(Qt::ISODate), QStringLiteral("v0.2"),
                                   QStringLiteral("{\"quantitative\":4,\"information_management\":2}"),
                                   std::nullopt, std::nullopt, std::nullopt, 10, std::nullopt, std::nullopt);
    };
    options.preferences.insert(QStringLiteral("a11y.textScaleOverride"), QStringLiteral("largest"));
    SignedInPondrel pondrel(std::move(options));
    ASSERT_TRUE(pondrel.start()) << pondrel.failure().toStdString();
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("url-scheme: registered"))) << pondrel.log().toStdString();
    AtspiReader atspi;
    ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();
    const auto app = atspi.application(pondrel.pid(), 20000);
    ASSERT_TRUE(app) << "the program never appeared on the accessibility bus";
    atspi.watchShowing();

    EXPECT_EQ(pondrel.runInDesktop(QStringLiteral("xdg-open"), {QStringLiteral("quorrin-velmorith://open")}),
              0);
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("showSummoned: popover.show returned")))
        << pondrel.log().toStdString();

    // The popover's window, as the X server has it.
    const auto popover = popoverWindow(pondrel);
    ASSERT_TRUE(popover) << "no 360 x 600 window of the program on screen";
    const QImage screen = pondrel.screen(*popover);
    ASSERT_FALSE(screen.isNull()) << "no root grab";
    saveScreenGallery(screen, screenTexts(atspi, *app, *popover), QStringLiteral("running"),
                      QStringLiteral("popover-largest"));

    // The fonts and colours the program draws these texts in: this process reads its preferences.
    ASSERT_EQ(Config::shared().textScaleOverride(), Config::TextScaleOverride::largest);
    using namespace QuorrinBrand;
    const QColor card = gray50().light;
    const struct {
        const char* what;
        QString text;
        QFont font;
        QColor color, ground;
    } texts[] = {
        // The count's last segment: cut short, the rewrites were the part that went missing.
        {"the count's rewrites", QStringLiteral("2 rewrites"), systemFont(scaled(11)), primary().light, card},
        {"the count's prompts", QStringLiteral("20 prompts"), systemFont(scaled(11)), textMuted().light,
         card},
        {"the card's title", QStringLiteral("TODAY'S WALL"), systemFont(scaled(10), 500), gray500().light,
         card},
        {"the teaser's eyebrow", QStringLiteral("WHAT WE SEE"), systemFont(scaled(11), 500), gray500().light,
         card},
        {"the teaser's pill", QStringLiteral("AI-generated \u00B7 Quorrin science"),
         systemFont(scaled(9), 500), gray500().light, gray100().light},
    };
    std::vector<QRect> found;
    for (const auto& t : texts) {
        SCOPED_TRACE(t.what);
        const Match match = bestMatch(screen, t.text, t.font, t.color, t.ground);
        EXPECT_GE(match.score, 0.9) << "\"" << t.text.toStdString() << "\" is not drawn whole on the screen";
        found.push_back(match.at);
    }
    // The eyebrow and the pill do not overlap.
    EXPECT_FALSE(found[3].intersects(found[4]));
    // The count has a line of its own under the title, and it opens with the count, not with the
    // "·" that stands between the two on one line.
    EXPECT_GT(found[1].top(), found[2].bottom());
    EXPECT_LE(std::abs(found[1].left() - found[2].left()), 1)
        << "the count's line starts at " << found[1].left() << ", the title at " << found[2].left();

    EXPECT_EQ(pondrel.quit(), 0) << pondrel.standardError().right(3000).toStdString();
}

} // namespace
