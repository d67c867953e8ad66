// The capture screen's first press on the test desktop, with accessibility switched off for the
// session: the press turns it on (and only that), and the screen follows at once.
#include "DesktopSupport.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "core/Analytics.h"
#include "support/RequiredPrograms.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/onboarding/CaptureScreen.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// org.a11y.Status on the session bus, read or written with gdbus.
QString status(const char* property, const char* value = nullptr) {
    QProcess gdbus;
    QStringList args{"call",          "--session",     "--dest",  "org.a11y.Bus",
                     "--object-path", "/org/a11y/bus", "--method"};
    if (value)
        args << "org.freedesktop.DBus.Properties.Set"
             << "org.a11y.Status" << property << QStringLiteral("<%1>").arg(QLatin1String(value));
    else
        args << "org.freedesktop.DBus.Properties.Get"
             << "org.a11y.Status" << property;
    gdbus.start("gdbus", args);
    gdbus.waitForFinished(10000);
    return QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed();
}

TEST(OnboardingCaptureDesktop, TheFirstPressTurnsAccessibilityOnForTheSession) {
    REQUIRE_PROGRAMS(QStringLiteral("gdbus"));
    const QString before = status("IsEnabled");
    ASSERT_FALSE(before.isEmpty()) << "no accessibility bus on the test desktop";
    status("IsEnabled", "false");
    const QString screenReader = status("ScreenReaderEnabled");

    UserDefaults defaults;
    bool prompted = false;
    bool primary = false;
    CaptureScreen::Dependencies d;
    d.accessibility = Accessibility::current();
    d.workspace = std::make_shared<ScriptedWorkspace>();
    d.defaults = &defaults;
    d.hasPromptedOS = &prompted;
    d.primaryEnabled = [&] { return primary; };
    d.setPrimaryEnabled = [&](bool on) { primary = on; };
    {
        CaptureScreen screen(d);
        EXPECT_FALSE(primary);
        screen.enableButton()->click();
        EXPECT_TRUE(prompted);
        EXPECT_EQ(status("IsEnabled"), "(<true>,)");
        EXPECT_EQ(status("ScreenReaderEnabled"), screenReader) << "a screen reader would start";
        // Trusted at once: "Continue →" opens and the screen says apps may need a restart.
        EXPECT_TRUE(primary);
        EXPECT_TRUE(screen.statusLine()->text().startsWith("Accessibility is on."))
            << screen.statusLine()->text().toStdString();
    }
    status("IsEnabled", before.contains("true") ? "true" : "false");
}

} // namespace
