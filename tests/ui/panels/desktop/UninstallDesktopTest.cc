#include "support/AtspiReader.h"
#include "support/SignedInPondrel.h"

#include <QDBusArgument>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <map>

// The built, signed-in Pondrel opened on Settings, uninstalled the way a user does it: the danger
// zone's Uninstall pressed over the accessibility bus, the confirm word typed into the dialog's
// field, the confirming button and then the final alert's Quit pressed. The program ends with status
// 0 and leaves nothing of ours in its home and XDG folders; other applications' files beside ours
// stay byte for byte.

namespace {

// Depth first through what is on screen only (hidden pages are still in the tree).
std::optional<AtspiObject> findShowingNow(AtspiReader& atspi, const AtspiObject& root, const QString& name,
                                          int depth) {
    if (depth > 24)
        return std::nullopt;
    for (const AtspiObject& child : atspi.children(root)) {
        if (!atspi.has(child, AtspiState::showing))
            continue;
        if (atspi.name(child) == name)
            return child;
        if (auto found = findShowingNow(atspi, child, name, depth + 1))
            return found;
    }
    return std::nullopt;
}

std::optional<AtspiObject> findShowing(AtspiReader& atspi, const AtspiObject& root, const QString& name,
                                       int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (auto found = findShowingNow(atspi, root, name, 0))
            return found;
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(100);
    }
}

bool becomesEnabled(AtspiReader& atspi, const AtspiObject& object, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!atspi.has(object, AtspiState::enabled)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool present(const QString& path) {
    return QFileInfo(path).isSymLink() || QFileInfo::exists(path);
}

TEST(UninstallDesktop, TheDangerZonesUninstallRemovesOursKeepsTheirsAndEndsTheProgram) {
    if (const auto missing = SignedInPondrel::missingDesktop())
        GTEST_SKIP() << missing->toStdString();
    AtspiReader atspi;
    ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();

    SignedInPondrel::Options options;
    options.preferences.insert(QStringLiteral("PONDREL_DEBUG_OPEN"), QStringLiteral("settings"));
    SignedInPondrel pondrel(std::move(options));
    const QString config = pondrel.root() + QStringLiteral("/config");
    const QString applications = pondrel.root() + QStringLiteral("/data/applications");
    const QString ourEntry = applications + QStringLiteral("/com.quorrin.velmorith.desktop");
    const QString ourAutostart = config + QStringLiteral("/autostart/com.quorrin.velmorith.desktop");
    // Others' files in the folders ours live in, and an autostart entry an older start left.
    const std::map<QString, QByteArray> theirs{
        {applications + QStringLiteral("/org.example.Notes.desktop"),
         "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes %u\n"},
        {config + QStringLiteral("/autostart/org.example.Notes.desktop"),
         "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes --background\n"},
        {config + QStringLiteral("/org.example.Notes/settings.ini"), "[General]\nfont=mono\n"},
        {pondrel.home() + QStringLiteral("/notes.txt"), "remember the milk\n"},
    };
    for (const auto& [path, bytes] : theirs)
        write(path, bytes);
    write(ourAutostart, "[Desktop Entry]\nType=Application\nName=Pondrel\nExec=Pondrel\n");

    ASSERT_TRUE(pondrel.start()) << pondrel.failure().toStdString();
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("url-scheme: registered"))) << pondrel.log().toStdString();
    const QStringList ours{pondrel.dataDirectory(), config + QStringLiteral("/com.quorrin.velmorith"),
                           ourEntry, ourAutostart};
    for (const QString& path : ours)
        ASSERT_TRUE(present(path)) << "nothing to remove at " << path.toStdString();

    const auto app = atspi.application(pondrel.pid(), 20000);
    ASSERT_TRUE(app) << "the program never appeared on the accessibility bus";
    const auto window = findShowing(atspi, *app, QStringLiteral("Pondrel"));
    ASSERT_TRUE(window) << "no main window on screen";
    const auto uninstall = findShowing(atspi, *window, QStringLiteral("Uninstall"));
    ASSERT_TRUE(uninstall) << "no Uninstall button on Settings";
    ASSERT_TRUE(atspi.doAction(*uninstall, QStringLiteral("press")));

    // The dialog: its confirming button waits for the word.
    const auto field = findShowing(atspi, *app, QStringLiteral("Type UNINSTALL to confirm"));
    ASSERT_TRUE(field) << "no type-to-confirm field";
    const auto confirm = findShowing(atspi, *app, QStringLiteral("Uninstall Pondrel"));
    ASSERT_TRUE(confirm) << "no confirming button";
    EXPECT_FALSE(atspi.has(*confirm, AtspiState::enabled)) << "enabled before the word was typed";
    const QDBusMessage typed = atspi.call(*field, QStringLiteral("org.a11y.atspi.EditableText"),
                                          QStringLiteral("SetTextContents"), {QStringLiteral("UNINSTALL")});
    ASSERT_EQ(typed.type(), QDBusMessage::ReplyMessage) << typed.errorMessage().toStdString();
    ASSERT_TRUE(becomesEnabled(atspi, *confirm)) << "the confirming button stayed disabled";
    ASSERT_TRUE(atspi.doAction(*confirm, QStringLiteral("press")));

    // The final alert: nothing failed, so it is the plain one; Quit ends the program.
    const auto done = findShowing(atspi, *app, QStringLiteral("Data wiped."));
    EXPECT_TRUE(done) << "no \"Data wiped.\" alert: " << pondrel.log().toStdString();
    const auto quit = findShowing(atspi, *app, QStringLiteral("Quit"));
    ASSERT_TRUE(quit) << "no Quit on the final alert";
    ASSERT_TRUE(atspi.doAction(*quit, QStringLiteral("press")));
    EXPECT_EQ(pondrel.waitForExit(std::chrono::seconds(20)), 0);

    for (const QString& path : ours)
        EXPECT_FALSE(present(path)) << path.toStdString() << " is still there";
    for (const auto& [path, bytes] : theirs)
        EXPECT_EQ(read(path), bytes) << path.toStdString();
    // Nothing else of ours anywhere in the tree either.
    QDirIterator it(pondrel.root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        EXPECT_FALSE(path.contains(QStringLiteral("com.quorrin")) ||
                     path.contains(QStringLiteral(".velmor-coach")))
            << path.toStdString();
    }
    EXPECT_FALSE(read(config + QStringLiteral("/mimeapps.list")).contains("com.quorrin.velmorith"));
}

} // namespace
