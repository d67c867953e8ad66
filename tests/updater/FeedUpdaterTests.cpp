#include "Platform/updater/FeedUpdateController.h"
#include "Platform/updater/UpdateVerifier.h"
#include "UpdateFixtures.h"
#include "support/LoopbackServer.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"

#include "Platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

LoopbackServer::Reply reply(const QByteArray& body, const QByteArray& type) {
    LoopbackServer::Reply r;
    r.body = body;
    r.contentType = type;
    return r;
}

class RecordingDelegate : public UpdateControllerDelegate {
public:
    QSet<QString> allowedChannels() override { return channels; }
    void didFinishLoading(int count) override { events.append(QStringLiteral("loaded %1").arg(count)); }
    void didFindValidUpdate(const UpdateItem& item) override { events.append("found " + item.version); }
    void didNotFindUpdate() override {
        events.append("none");
        done = true;
    }
    void didAbort(const QString& reason) override {
        events.append("abort: " + reason);
        done = true;
    }
    bool willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> now) override {
        events.append("staged " + item.version);
        installNow = std::move(now);
        done = true;
        return true;
    }

    QSet<QString> channels;
    QStringList events;
    std::function<void()> installNow;
    bool done = false;
};

class FeedUpdaterTest : public ::testing::Test {
protected:
    FeedUpdaterTest() {
        QDir().mkpath(versionsDir() + "/1.0/bin");
        QFile program(versionsDir() + "/1.0/bin/Pondrel");
        program.open(QIODevice::WriteOnly);
        program.write("#!/bin/sh\necho old\n");
        program.close();
        program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::link("versions/1.0", installRoot() + "/current");
        publishArchive(makeTarGz(versionTree()));
    }

    QString installRoot() const { return root.path() + "/lib/pondrel"; }
    QString versionsDir() const { return installRoot() + "/versions"; }
    QString currentTarget() const { return QFileInfo(installRoot() + "/current").symLinkTarget(); }
    QStringList versions() const { return QDir(versionsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden); }
    QStringList downloads() const { return QDir(root.path() + "/updates").entryList(QDir::Files | QDir::Hidden); }

    void publishArchive(const QByteArray& bytes) {
        archive = bytes;
        server.route("GET", "/pondrel-2.0.tar.gz", reply(archive, "application/gzip"));
    }
    QJsonObject item(const QString& version = "2.0") const {
        return QJsonObject{{"version", version},
                           {"displayVersion", version + ".0"},
                           {"url", server.baseURL() + "/pondrel-2.0.tar.gz"},
                           {"length", archive.size()},
                           {"sha256", QString::fromLatin1(UpdateVerifier::sha256(archive).toHex())},
                           {"signature", QString::fromLatin1(key.sign(archive).toBase64())}};
    }
    void publishFeed(const QJsonArray& items, const SigningKey& signer) {
        feed = QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
        server.route("GET", "/feed.json", reply(feed, "application/json"));
        server.route("GET", "/feed.json.sig", reply(signer.sign(feed).toBase64(), "text/plain"));
    }
    void publishFeed(const QJsonArray& items) { publishFeed(items, key); }

    FeedUpdateController::Settings settings(const QString& program = {}) {
        FeedUpdateController::Settings s;
        s.feedURL = QUrl(server.baseURL() + "/feed.json");
        s.publicKey = key.publicKey();
        s.currentVersion = "1.0";
        s.programPath = program.isEmpty() ? installRoot() + "/current/bin/Pondrel" : program;
        s.downloadsDirectory = root.path() + "/updates";
        s.defaults = &defaults;
        s.presentDialog = [this](const FeedUpdateController::Dialog& dialog) {
            dialogs.append(dialog.kind);
            return answerDialogs;
        };
        s.requestQuit = [this] { ++quitRequests; };
        s.launch = [this](const QString& program) {
            launched.append(program);
            return true;
        };
        return s;
    }

    // Runs one check to its end: a terminal answer to the delegate, or a dialog that ends it.
    void runCheck(FeedUpdateController& controller, bool userInitiated = false) {
        delegate.done = false;
        const qsizetype dialogsBefore = dialogs.size();
        controller.start(&delegate);
        controller.check(userInitiated);
        QElapsedTimer clock;
        clock.start();
        while (!delegate.done && dialogs.size() == dialogsBefore && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A download may follow a dialog's yes.
        while (!delegate.done && answerDialogs && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    TempRoot root;
    SigningKey key;
    LoopbackServer server;
    UserDefaults defaults;
    QByteArray archive;
    QByteArray feed;
    RecordingDelegate delegate;
    QList<FeedUpdateController::Dialog::Kind> dialogs;
    bool answerDialogs = false;
    int quitRequests = 0;
    QStringList launched;
};

} // namespace

TEST(UpdateFeedTest, VersionsCompareByNumericParts) {
    struct Row {
        const char* a;
        const char* b;
        std::optional<int> order;
    };
    const std::vector<Row> rows{{"1.10", "1.9", 1}, {"2", "2.0.0", 0}, {"1.0.1", "1.0", 1},
                                {"3", "12", -1},    {"1.a", "1", std::nullopt}, {"", "1", std::nullopt}};
    for (const Row& row : rows)
        EXPECT_EQ(UpdateFeed::compareVersions(row.a, row.b), row.order) << row.a << " vs " << row.b;
}

TEST_F(FeedUpdaterTest, AGoodFeedStagesTheUpdateAndTheQuitSwitchesCurrent) {
    publishFeed({item()});
    FeedUpdateController controller(settings());
    ASSERT_TRUE(controller.isUpdatable());
    runCheck(controller);
    EXPECT_EQ(delegate.events, (QStringList{"loaded 1", "found 2.0", "staged 2.0"}));
    EXPECT_EQ(versions(), (QStringList{"1.0", "2.0"}));
    EXPECT_TRUE(currentTarget().endsWith("/versions/1.0")); // nothing switches before the quit
    EXPECT_TRUE(downloads().isEmpty());
    const QFileInfo updates(root.path() + "/updates");
    EXPECT_EQ(updates.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    controller.applicationWillTerminate();
    EXPECT_TRUE(currentTarget().endsWith("/versions/2.0"));
    EXPECT_TRUE(launched.isEmpty()); // installed at quit, no restart asked for
    QFile program(installRoot() + "/current/bin/Pondrel");
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_EQ(program.readAll(), "#!/bin/sh\necho new\n");
}

TEST_F(FeedUpdaterTest, InstallNowSwitchesQuitsAndRestartsTheNewVersion) {
    publishFeed({item()});
    FeedUpdateController controller(settings());
    runCheck(controller);
    ASSERT_TRUE(delegate.installNow);
    delegate.installNow();
    EXPECT_EQ(quitRequests, 1);
    EXPECT_TRUE(currentTarget().endsWith("/versions/2.0"));
    controller.applicationWillTerminate();
    EXPECT_EQ(launched, QStringList{installRoot() + "/current/bin/Pondrel"});
}

TEST_F(FeedUpdaterTest, AnythingThatDoesNotVerifyLeavesNothingBehind) {
    struct Row {
        const char* name;
        std::function<void()> publish;
        QString expected; // the last delegate event
    };
    SigningKey otherKey;
    const std::vector<Row> rows{
        {"a flipped byte in the feed",
         [&] {
             publishFeed({item()});
             QByteArray tampered = feed;
             tampered[tampered.indexOf("2.0")] = '3';
             server.route("GET", "/feed.json", reply(tampered, "application/json"));
         },
         "abort: the feed's signature does not verify"},
        {"a flipped byte in the signature",
         [&] {
             publishFeed({item()});
             QByteArray signature = key.sign(feed);
             signature[5] = static_cast<char>(signature[5] ^ 1);
             server.route("GET", "/feed.json.sig", reply(signature.toBase64(), "text/plain"));
         },
         "abort: the feed's signature does not verify"},
        {"signed with another key", [&] { publishFeed({item()}, otherKey); },
         "abort: the feed's signature does not verify"},
        {"a flipped byte in the archive",
         [&] {
             publishFeed({item()});
             QByteArray tampered = archive;
             tampered[tampered.size() / 2] = static_cast<char>(tampered[tampered.size() / 2] ^ 1);
             server.route("GET", "/pondrel-2.0.tar.gz", reply(tampered, "application/gzip"));
         },
         "abort: the archive's SHA-256 is not the feed's"},
        {"an archive signed by another key",
         [&] {
             QJsonObject entry = item();
             entry["signature"] = QString::fromLatin1(otherKey.sign(archive).toBase64());
             publishFeed({entry});
         },
         "abort: the archive's signature does not verify"},
        {"a length one byte longer",
         [&] {
             QJsonObject entry = item();
             entry["length"] = archive.size() + 1;
             publishFeed({entry});
         },
         "abort: the archive's length is not the feed's"},
        {"a longer archive than the feed says",
         [&] {
             QJsonObject entry = item();
             entry["length"] = archive.size() - 1;
             publishFeed({entry});
         },
         ""},
        {"an entry named ../x",
         [&] {
             QList<ArchiveEntry> tree = versionTree();
             tree.append({"../x", ArchiveEntry::Kind::file, "escaped", {}, 0644});
             publishArchive(makeTarGz(tree));
             publishFeed({item()});
         },
         "abort: archive entry outside the version folder"},
        {"a link leaving the version folder",
         [&] {
             QList<ArchiveEntry> tree = versionTree();
             tree.append({"share/passwd", ArchiveEntry::Kind::symlink, {}, "../../../../etc/passwd", 0777});
             publishArchive(makeTarGz(tree));
             publishFeed({item()});
         },
         "abort: link leaving the version folder"},
        {"no program inside",
         [&] {
             publishArchive(makeTarGz({{"share/readme.txt", ArchiveEntry::Kind::file, "hi", {}, 0644}}));
             publishFeed({item()});
         },
         "abort: the archive holds no bin/Pondrel"},
        {"a beta item while beta is off",
         [&] {
             QJsonObject entry = item();
             entry["channel"] = "beta";
             publishFeed({entry});
         },
         "none"},
        {"the running version", [&] { publishFeed({item("1.0")}); }, "none"},
        {"a malformed item", [&] { publishFeed({QJsonObject{{"version", "2.0"}}}); }, "abort: the feed is malformed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        publishArchive(makeTarGz(versionTree()));
        row.publish();
        delegate.events.clear();
        FeedUpdateController controller(settings());
        runCheck(controller);
        ASSERT_FALSE(delegate.events.isEmpty());
        if (QString(row.name) == "a longer archive than the feed says")
            EXPECT_TRUE(delegate.events.last().endsWith("failed: reply longer than the allowed length")) << delegate.events.last().toStdString();
        else
            EXPECT_EQ(delegate.events.last(), row.expected);
        controller.applicationWillTerminate();
        EXPECT_EQ(versions(), QStringList{"1.0"});
        EXPECT_TRUE(currentTarget().endsWith("/versions/1.0"));
        EXPECT_TRUE(downloads().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(root.path() + "/lib/x"));
    }
}

TEST_F(FeedUpdaterTest, WithoutAKeyNothingIsFetched) {
    publishFeed({item()});
    FeedUpdateController::Settings s = settings();
    s.publicKey.clear();
    FeedUpdateController controller(s);
    runCheck(controller, true);
    EXPECT_EQ(delegate.events, QStringList{"abort: no update signing key is configured"});
    EXPECT_EQ(dialogs, QList<FeedUpdateController::Dialog::Kind>{FeedUpdateController::Dialog::Kind::failed});
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(FeedUpdaterTest, OutsideAnInstallationAnUpdateIsOnlyOffered) {
    publishFeed({item()});
    FeedUpdateController controller(settings(QCoreApplication::applicationFilePath()));
    EXPECT_FALSE(controller.isUpdatable());
    answerDialogs = false;
    runCheck(controller, true);
    EXPECT_EQ(delegate.events, (QStringList{"loaded 1", "found 2.0"}));
    EXPECT_EQ(dialogs, QList<FeedUpdateController::Dialog::Kind>{FeedUpdateController::Dialog::Kind::offerOnly});
    EXPECT_TRUE(server.requests("GET", "/pondrel-2.0.tar.gz").empty());
}

TEST_F(FeedUpdaterTest, WithTheAutomaticSwitchOffTheUserDecides) {
    publishFeed({item()});
    FeedUpdateController controller(settings());
    EXPECT_TRUE(controller.automaticallyDownloadsUpdates());
    controller.setAutomaticallyDownloadsUpdates(false);
    runCheck(controller, false);
    EXPECT_TRUE(server.requests("GET", "/pondrel-2.0.tar.gz").empty());

    answerDialogs = true;
    runCheck(controller, true);
    EXPECT_EQ(dialogs, QList<FeedUpdateController::Dialog::Kind>{FeedUpdateController::Dialog::Kind::updateAvailable});
    EXPECT_EQ(delegate.events.last(), "staged 2.0");
}

TEST_F(FeedUpdaterTest, AnInstallationIsRecognisedOnlyWhereItCanBeSwitched) {
    EXPECT_TRUE(UpdateInstallation::forProgram(installRoot() + "/current/bin/Pondrel"));
    EXPECT_TRUE(UpdateInstallation::forProgram(versionsDir() + "/1.0/bin/Pondrel"));
    QDir().mkpath(versionsDir() + "/0.9/bin");
    QFile::copy(versionsDir() + "/1.0/bin/Pondrel", versionsDir() + "/0.9/bin/Pondrel");
    EXPECT_FALSE(UpdateInstallation::forProgram(versionsDir() + "/0.9/bin/Pondrel")) << "not the current version";
    EXPECT_FALSE(UpdateInstallation::forProgram(QCoreApplication::applicationFilePath()));

    // Activation keeps the new version and the one it replaces.
    UpdateInstallation installation(installRoot());
    ASSERT_FALSE(installation.stage(makeTarGz(versionTree()), "2.0"));
    ASSERT_FALSE(installation.activate("2.0"));
    EXPECT_EQ(versions(), (QStringList{"1.0", "2.0"}));
    ASSERT_FALSE(installation.stage(makeTarGz(versionTree()), "3.0"));
    ASSERT_FALSE(installation.activate("3.0"));
    EXPECT_EQ(versions(), (QStringList{"2.0", "3.0"}));
    EXPECT_EQ(installation.currentVersion(), "3.0");
    EXPECT_TRUE(installation.activate("9.9")); // not staged: current stays
    EXPECT_EQ(installation.currentVersion(), "3.0");
}
