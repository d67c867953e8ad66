#include "transcript/ChromiumLaunchers.h"

#include "support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray flag = ChromiumLaunchers::flag;

TEST(ChromiumLaunchersTest, TheFlagGoesIntoEveryExecLineOnce) {
    struct Row {
        const char* name;
        QByteArray exec;
        QByteArray expected;
    } rows[] = {
        {"field code", "Exec=/usr/bin/chromium %U", "Exec=/usr/bin/chromium " + flag + " %U"},
        {"no field code", "Exec=/usr/bin/chromium", "Exec=/usr/bin/chromium " + flag},
        {"flatpak",
         "Exec=/usr/bin/flatpak run --branch=stable --command=chromium --file-forwarding "
         "org.chromium.Chromium @@u %U @@",
         "Exec=/usr/bin/flatpak run --branch=stable --command=chromium --file-forwarding "
         "org.chromium.Chromium " +
             flag + " @@u %U @@"},
        {"flagged", "Exec=/usr/bin/chromium " + flag + " %U", "Exec=/usr/bin/chromium " + flag + " %U"},
        {"quoted path with spaces", "Exec=\"/opt/My Browser/chrome %U\" --incognito %U",
         "Exec=\"/opt/My Browser/chrome %U\" --incognito " + flag + " %U"},
        {"literal percent", "Exec=chromium --title=50%% %u", "Exec=chromium --title=50%% " + flag + " %u"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Chromium\n" + row.exec + "\n";
        const auto out = ChromiumLaunchers::withFlag(entry);
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, "[Desktop Entry]\nType=Application\nName=Chromium\n" + row.expected +
                            "\nX-Pondrel-Launcher-Override=true\n");
        EXPECT_EQ(ChromiumLaunchers::withFlag(*out), *out); // never twice
        EXPECT_TRUE(ChromiumLaunchers::allExecLinesFlagged(*out));
    }
}

TEST(ChromiumLaunchersTest, ActionsAreFlaggedAndTheMarkStaysInTheMainGroup) {
    const QByteArray entry = "[Desktop Entry]\nName=Chromium\nExec=chromium %U\nActions=new-window;\n\n"
                             "[Desktop Action new-window]\nName=New Window\nExec=chromium --new-window\n";
    const auto out = ChromiumLaunchers::withFlag(entry);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "[Desktop Entry]\nName=Chromium\nExec=chromium " + flag +
                        " %U\nActions=new-window;\nX-Pondrel-Launcher-Override=true\n\n"
                        "[Desktop Action new-window]\nName=New Window\nExec=chromium --new-window " +
                        flag + "\n");
}

TEST(ChromiumLaunchersTest, MalformedEntriesChangeNothing) {
    EXPECT_FALSE(ChromiumLaunchers::withFlag("Exec=chromium\n"));                  // no group
    EXPECT_FALSE(ChromiumLaunchers::withFlag("[Desktop Entry]\nName=Chromium\n")); // no command
    EXPECT_FALSE(ChromiumLaunchers::withFlag(QByteArray("\x00\x01\x02", 3)));
}

class ChromiumLaunchersTreeTest : public ::testing::Test {
protected:
    ChromiumLaunchersTreeTest() {
        paths.dataHome = root.filePath("home");
        paths.dataDirs = {root.filePath("system")};
        paths.backupFolder = root.filePath("data/launcher-backups");
        paths.procRoot = root.filePath("proc"); // no processes
        QDir().mkpath(root.filePath("home/applications"));
        QDir().mkpath(root.filePath("system/applications"));
        QDir().mkpath(paths.procRoot);
        write(root.filePath("system/applications/chromium.desktop"), system);
        write(root.filePath("system/applications/org.gnome.TextEditor.desktop"),
              "[Desktop Entry]\nName=Text Editor\nExec=gnome-text-editor %U\n");
        QFile::setPermissions(root.filePath("system/applications"),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~ChromiumLaunchersTreeTest() override {
        QFile::setPermissions(root.filePath("system/applications"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(root.filePath("home/applications"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList needing(const ChromiumLaunchers& launchers) {
        QStringList out;
        for (const auto& l : launchers.scan().launchers)
            out << l.desktopId + u'=' + l.name;
        return out;
    }

    QTemporaryDir root;
    ChromiumLaunchers::Paths paths;
    const QByteArray system = "[Desktop Entry]\nType=Application\nName=Chromium\nExec=/usr/bin/chromium %U\n";
};

TEST_F(ChromiumLaunchersTreeTest, ApplyWritesOnlyTheUsersCopyAndUndoRemovesIt) {
    ChromiumLaunchers launchers(paths);
    EXPECT_EQ(needing(launchers), QStringList{"chromium.desktop=Chromium"});
    ASSERT_EQ(launchers.applyOverride("chromium.desktop"), std::nullopt);
    const QString own = root.filePath("home/applications/chromium.desktop");
    const QByteArray written = read(own);
    EXPECT_TRUE(written.contains("Exec=/usr/bin/chromium " + flag + " %U"));
    EXPECT_TRUE(ChromiumLaunchers::isMarked(written));
    EXPECT_EQ(QFileInfo(own).permissions() & 0x0FFF, // 0644
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup |
                  QFileDevice::ReadOther);
    EXPECT_EQ(read(root.filePath("system/applications/chromium.desktop")), system);
    EXPECT_TRUE(needing(launchers).isEmpty());
    ASSERT_EQ(launchers.applyOverride("chromium.desktop"), std::nullopt);
    EXPECT_EQ(read(own), written); // reapplying changes nothing

    EXPECT_TRUE(launchers.removeOverride("chromium.desktop"));
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_EQ(needing(launchers), QStringList{"chromium.desktop=Chromium"});
    EXPECT_FALSE(launchers.removeOverride("chromium.desktop"));
}

TEST_F(ChromiumLaunchersTreeTest, AUsersOwnEntryIsEditedInPlaceAndRestoredByteForByte) {
    const QString own = root.filePath("home/applications/chromium.desktop");
    const QByteArray mine =
        "[Desktop Entry]\r\nName=My Chromium\r\nExec=/usr/bin/chromium --incognito\r\n# keep\r\n";
    write(own, mine);
    ChromiumLaunchers launchers(paths);
    ASSERT_EQ(launchers.scan().launchers.size(), 1u);
    ASSERT_EQ(launchers.applyOverride("chromium.desktop"), std::nullopt);
    EXPECT_TRUE(read(own).contains("--incognito " + flag));
    EXPECT_TRUE(launchers.removeOverride("chromium.desktop"));
    EXPECT_EQ(read(own), mine);
    EXPECT_FALSE(QFileInfo::exists(paths.backupFolder + "/chromium.desktop"));
}

TEST_F(ChromiumLaunchersTreeTest, AnUnwritableTreeOrABadEntryChangesNothing) {
    // A data home whose applications folder cannot exist (a file stands there): nothing to write to.
    ChromiumLaunchers::Paths blocked = paths;
    blocked.dataHome = root.filePath("blocked");
    QDir().mkpath(blocked.dataHome);
    write(blocked.dataHome + "/applications", "not a folder");
    EXPECT_TRUE(ChromiumLaunchers(blocked).applyOverride("chromium.desktop").has_value());
    EXPECT_EQ(read(blocked.dataHome + "/applications"), "not a folder");
    EXPECT_EQ(read(root.filePath("system/applications/chromium.desktop")), system);

    ChromiumLaunchers launchers(paths);

    write(root.filePath("home/applications/google-chrome.desktop"), "[Desktop Entry]\nName=Google Chrome\n");
    EXPECT_TRUE(launchers.applyOverride("google-chrome.desktop").has_value());
    EXPECT_EQ(read(root.filePath("home/applications/google-chrome.desktop")),
              "[Desktop Entry]\nName=Google Chrome\n");
    EXPECT_TRUE(launchers.applyOverride("../chromium.desktop").has_value());
    EXPECT_TRUE(launchers.applyOverride("org.gnome.TextEditor.desktop").has_value()); // not a browser
    EXPECT_FALSE(QFileInfo::exists(root.filePath("home/applications/org.gnome.TextEditor.desktop")));
    // A user's unmarked entry is never deleted by undo.
    write(root.filePath("home/applications/chromium.desktop"), system);
    EXPECT_FALSE(launchers.removeOverride("chromium.desktop"));
    EXPECT_TRUE(QFileInfo::exists(root.filePath("home/applications/chromium.desktop")));
}

} // namespace
