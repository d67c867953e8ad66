#include "support/AtspiReader.h"
#include "support/RequiredPrograms.h"
#include "support/ScreenGallery.h"
#include "support/SignedInPondrel.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// The built Pondrel on a desktop that configures no icon theme (a bare window manager: no platform
// theme, no desktop name, no theme variable), its main window opened on Today: every sidebar row still
// draws its icon, read from the screen where the row's icon sits.

namespace {

// The rows of the sidebar, by their accessible names.
const QStringList sidebarRows = {
    QStringLiteral("Today"),    QStringLiteral("This week"), QStringLiteral("Thinking Lab"),
    QStringLiteral("Measures"), QStringLiteral("Prompts"),   QStringLiteral("Rewrites"),
    QStringLiteral("Settings"), QStringLiteral("Feedback"),
};
// Where a row cell draws its icon: 20 from its leading edge, 16 square, centred in its height; the
// label starts 10 after it.
constexpr int iconLeading = 20, iconSide = 16, labelGap = 10;

int distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Pixels of the icon square that stand out from the row's own background (read in the gap between
// the icon and the label).
int inkInIcon(const QImage& screen, const QRect& row) {
    const int top = row.y() + (row.height() - iconSide) / 2;
    const QColor background =
        screen.pixelColor(row.x() + iconLeading + iconSide + labelGap / 2, top + iconSide / 2);
    int ink = 0;
    for (int y = top; y < top + iconSide; ++y)
        for (int x = row.x() + iconLeading; x < row.x() + iconLeading + iconSide; ++x)
            if (distance(screen.pixelColor(x, y), background) > 60)
                ++ink;
    return ink;
}

struct Desktop {
    const char* name;
    const char* file; // the gallery picture's name
    // Set in the program's environment; an empty value removes the variable.
    QMap<QString, QString> environment;
};

TEST(SidebarIconsDesktop, EveryRowDrawsItsIconWhereTheDesktopConfiguresNoIconTheme) {
    if (const auto missing = SignedInPondrel::missingDesktop())
        GTEST_SKIP() << missing->toStdString();
    REQUIRE_PROGRAMS(QStringLiteral("import"));
    AtspiReader atspi;
    ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();

    // A data folder without any icon theme in it: a machine where no theme is installed at all.
    QTemporaryDir bareData;
    ASSERT_TRUE(bareData.isValid());
    const QMap<QString, QString> bare = {{QStringLiteral("QT_QPA_PLATFORMTHEME"), QString()},
                                         {QStringLiteral("QT_STYLE_OVERRIDE"), QString()},
                                         {QStringLiteral("GTK_THEME"), QString()}};
    QMap<QString, QString> noThemes = bare;
    noThemes.insert(QStringLiteral("XDG_DATA_DIRS"), bareData.path());
    for (const Desktop& desktop :
         {Desktop{"no theme configured, Adwaita installed", "no-icon-theme", bare},
          Desktop{"no theme configured, none installed", "no-icon-themes-installed", noThemes}}) {
        SCOPED_TRACE(desktop.name);
        SignedInPondrel::Options options;
        options.preferences.insert(QStringLiteral("PONDREL_DEBUG_OPEN"), QStringLiteral("daily"));
        options.environment = desktop.environment;
        SignedInPondrel pondrel(std::move(options));
        ASSERT_TRUE(pondrel.start()) << pondrel.failure().toStdString();
        const auto app = atspi.application(pondrel.pid(), 20000);
        ASSERT_TRUE(app) << "the program never appeared on the accessibility bus";
        const auto sections = atspi.find(*app, QStringLiteral("Sections"), 20000);
        ASSERT_TRUE(sections) << "no sidebar";

        std::vector<std::pair<QString, QRect>> rows;
        for (const QString& name : sidebarRows) {
            const auto row = atspi.find(*sections, name, 5000, 2);
            ASSERT_TRUE(row) << name.toStdString();
            const auto rect = atspi.extents(*row);
            ASSERT_TRUE(rect && rect->width() > iconLeading + iconSide + labelGap) << name.toStdString();
            rows.emplace_back(name, *rect);
        }
        // The window is shown and drawn once its rows have a place on the screen.
        QImage screen;
        QDeadlineTimer deadline(10000);
        bool allInked = false;
        while (!allInked && !deadline.hasExpired()) {
            QThread::msleep(300);
            screen = pondrel.screen();
            ASSERT_FALSE(screen.isNull()) << "no picture of the screen";
            allInked = std::all_of(rows.begin(), rows.end(),
                                   [&](const auto& row) { return inkInIcon(screen, row.second) >= 12; });
        }
        for (const auto& [name, rect] : rows)
            EXPECT_GE(inkInIcon(screen, rect), 12) << "no icon on the row \"" << name.toStdString() << "\"";
        // The sidebar as the screen shows it, for people to look at, its rows' texts checked there.
        const auto sidebar = atspi.extents(*sections);
        ASSERT_TRUE(sidebar) << "no place on the screen for the sidebar";
        const QRect area = *sidebar & screen.rect();
        saveScreenGallery(screen.copy(area), screenTexts(atspi, *app, area), QStringLiteral("mainwindow"),
                          QStringLiteral("sidebar-") + QLatin1String(desktop.file));
        EXPECT_EQ(pondrel.quit(), 0) << pondrel.standardError().right(3000).toStdString();
    }
}

} // namespace
