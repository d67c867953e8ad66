// The one table from Linux application identity to bundle identifiers, on /proc trees of the test's own.
#include "Platform/workspace/AppIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProcEntry {
    QString cgroup;
    QString flatpakInfo; // empty: none
    QString exe;         // symbolic link target
};

void lay(const QString& root, pid_t pid, const ProcEntry& entry) {
    const QString base = root + QStringLiteral("/%1").arg(pid);
    QDir().mkpath(base + QStringLiteral("/root"));
    QFile cgroup(base + QStringLiteral("/cgroup"));
    ASSERT_TRUE(cgroup.open(QIODevice::WriteOnly));
    cgroup.write(entry.cgroup.toUtf8());
    cgroup.close();
    if (!entry.flatpakInfo.isEmpty()) {
        QFile info(base + QStringLiteral("/root/.flatpak-info"));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write(entry.flatpakInfo.toUtf8());
    }
    if (!entry.exe.isEmpty()) {
        ASSERT_TRUE(QFile::link(entry.exe, base + QStringLiteral("/exe")));
    }
}

TEST(AppIdentityTest, ProcTreesGiveTheBundleIdentifiersOfTheAllowlists) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString slice = QStringLiteral("0::/user.slice/user-1000.slice/user@1000.service/app.slice/");
    struct Case {
        const char* name;
        ProcEntry entry;
        std::optional<QString> windowClass;
        QString expected;
    };
    const std::vector<Case> cases{
        {"chromium from its scope",
         {slice + "app-gnome-chromium-4711.scope\n", {}, "/usr/lib/chromium/chromium"},
         std::nullopt,
         QStringLiteral("org.chromium.Chromium")},
        {"chromium by executable only",
         {"0::/user.slice/session-2.scope\n", {}, "/usr/lib/chromium/chromium"},
         std::nullopt,
         QStringLiteral("org.chromium.Chromium")},
        {"chrome beta by window class",
         {"0::/\n", {}, "/opt/google/chrome-beta/chrome"},
         QStringLiteral("Google-chrome-beta"),
         QStringLiteral("com.google.Chrome.beta")},
        {"chrome dev by desktop id",
         {slice + "app-google\\x2dchrome\\x2dunstable-99.scope\n", {}, "/opt/google/chrome-unstable/chrome"},
         std::nullopt,
         QStringLiteral("com.google.Chrome.dev")},
        {"firefox flatpak",
         {slice + "app-flatpak-org.mozilla.firefox-1234.scope\n", "[Application]\nname=org.mozilla.firefox\n",
          "/app/lib/firefox/firefox"},
         std::nullopt,
         QStringLiteral("org.mozilla.firefox")},
        {"firefox esr",
         {"0::/\n", {}, "/usr/lib/firefox-esr/firefox-esr"},
         QStringLiteral("firefox-esr"),
         QStringLiteral("org.mozilla.firefox")},
        {"brave service unit",
         {slice + "app-com.brave.Browser@a1b2.service\n", {}, "/opt/brave.com/brave/brave"},
         std::nullopt,
         QStringLiteral("com.brave.Browser")},
        {"another app keeps its desktop id",
         {slice + "app-org.gnome.TextEditor-77.scope\n", {}, "/usr/bin/gnome-text-editor"},
         QStringLiteral("Gnome-text-editor"),
         QStringLiteral("org.gnome.TextEditor")},
        {"no unit: the window class",
         {"0::/\n", {}, "/usr/bin/xterm"},
         QStringLiteral("XTerm"),
         QStringLiteral("XTerm")},
        {"nothing else: the executable",
         {"0::/\n", {}, "/usr/local/bin/chat_fixture"},
         std::nullopt,
         QStringLiteral("chat_fixture")},
    };
    pid_t pid = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lay(root.path(), ++pid, c.entry);
        LinuxAppIdentity identity = AppIdentity::read(pid, root.path());
        identity.windowClass = c.windowClass;
        EXPECT_EQ(AppIdentity::bundleIdentifier(identity).value_or(QString()).toStdString(),
                  c.expected.toStdString());
    }
    EXPECT_FALSE(AppIdentity::bundleIdentifier(AppIdentity::read(99999, root.path())));
}

TEST(AppIdentityTest, OnlyApplicationUnitsNameAnApplication) {
    EXPECT_EQ(AppIdentity::desktopIdFromUnit(QStringLiteral("app-org.gnome.Terminal-1234.scope")),
              QStringLiteral("org.gnome.Terminal"));
    EXPECT_EQ(AppIdentity::desktopIdFromUnit(QStringLiteral("app-gnome-org.gnome.Terminal-1234.scope")),
              QStringLiteral("org.gnome.Terminal"));
    EXPECT_EQ(AppIdentity::desktopIdFromUnit(QStringLiteral("app-org.gnome.Nautilus.service")),
              QStringLiteral("org.gnome.Nautilus"));
    EXPECT_FALSE(AppIdentity::desktopIdFromUnit(QStringLiteral("session-2.scope")));
    EXPECT_FALSE(AppIdentity::desktopIdFromUnit(QStringLiteral("dbus.service")));
    EXPECT_FALSE(AppIdentity::desktopIdFromUnit(QStringLiteral("user@1000.service")));
}

} // namespace
