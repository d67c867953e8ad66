// The built Pondrel, signed in on the test desktop, opened on a page of its main window: the texts
// drawn in a light token (the rewrites' lens pill in its measure colour, the feedback stars) are
// found over the accessibility bus and measured on the screen itself, as a user sees them.
#include "store/Database.h"
#include "support/AtspiReader.h"
#include "support/GalleryCheck.h"
#include "support/RequiredPrograms.h"
#include "support/ScreenGallery.h"
#include "support/SignedInPondrel.h"

#include <QDBusArgument>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

struct Page {
    const char* section; // the page the program opens on
    const char* text;    // a text of that page drawn in a light token
    std::function<void(Database&)> seed;
};

void PrintTo(const Page& page, std::ostream* out) {
    *out << page.section;
}

class ReadableTextsDesktop : public ::testing::TestWithParam<Page> {};

TEST_P(ReadableTextsDesktop, ATextInALightTokenReadsOnTheScreen) {
    if (const auto missing = SignedInPondrel::missingDesktop())
        GTEST_SKIP() << missing->toStdString();
    REQUIRE_PROGRAMS(QStringLiteral("import"));
    AtspiReader atspi;
    ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();
    const Page& page = GetParam();

    SignedInPondrel::Options options;
    options.seed = page.seed;
    options.preferences.insert(QStringLiteral("PONDREL_DEBUG_OPEN"), QString::fromLatin1(page.section));
    SignedInPondrel pondrel(std::move(options));
    ASSERT_TRUE(pondrel.start()) << pondrel.failure().toStdString();
    const auto app = atspi.application(pondrel.pid(), 20000);
    ASSERT_TRUE(app) << "the program never appeared on the accessibility bus";
    const QString text = QString::fromUtf8(page.text);
    const auto label = atspi.find(*app, text, 20000, 30);
    ASSERT_TRUE(label) << "no \"" << page.text << "\" on the " << page.section << " page";

    // The window may still be settling where the window manager puts it: measure once it holds still.
    std::optional<QRect> at;
    QDeadlineTimer deadline(5000);
    for (std::optional<QRect> last; !deadline.hasExpired(); QThread::msleep(200)) {
        at = atspi.extents(*label);
        if (at && !at->isEmpty() && at == last)
            break;
        last = at;
    }
    ASSERT_TRUE(at && !at->isEmpty()) << "no place on screen for \"" << page.text << "\"";
    // The text with some of the page around it, kept for people to look at.
    const QRect area = at->adjusted(-160, -60, 320, 60) & QRect(0, 0, 4096, 4096);
    const QImage screen = pondrel.screen(area);
    ASSERT_FALSE(screen.isNull()) << "no root grab";
    // Every text the picture holds is checked; this one must be among them and read.
    const std::vector<PaintedText> texts = screenTexts(atspi, *app, area);
    const auto found =
        std::find_if(texts.begin(), texts.end(), [&](const PaintedText& t) { return t.text == text; });
    ASSERT_NE(found, texts.end()) << "\"" << page.text << "\" is not among the texts on the screen";
    saveScreenGallery(screen, texts, QStringLiteral("running"), QString::fromLatin1(page.section));
    const GalleryCheckResult alone =
        inspectGalleryTexts({*found}, screen, QStringLiteral("running"), QString::fromLatin1(page.section));
    ASSERT_TRUE(alone.lowestContrast);
    EXPECT_GE(*alone.lowestContrast, 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ReadableTextsDesktop,
    ::testing::Values(Page{"rewrites", "Task management",
                           [](Database& db) {
                               db.recordRewriteEvent(
                                   QStringLiteral("task_management"), QStringLiteral("fix the tests"),
                                   QStringLiteral("List the three failing tests and what each checks."));
                           }},
                      // The first star of the rating row, none chosen yet.
                      Page{"feedback", "1 star", {}}),
    [](const ::testing::TestParamInfo<Page>& info) { return std::string(info.param.section); });

} // namespace
