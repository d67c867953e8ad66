// The popover's day share on the test desktop: the share menu opens at the tray item under trayer
// and at the screen's corner without a tray; what its entries copy is read by another program from
// the desktop's clipboard; Esc closes it with nothing copied.
#include "../../menubar/desktop/TrayDesktopSupport.h"

#include "Platform/input/testing/XTestDriver.h"

#include <gtest/gtest.h>

using namespace traytest;

namespace {

constexpr uint8_t keyEscape = 9, keyDown = 116, keyReturn = 36;

class ShareProbe {
public:
    explicit ShareProbe(int prompts) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), testDisplay());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(SHARE_PROBE_PATH),
                       {QStringLiteral("--prompts"), QString::number(prompts)});
        process_.waitForStarted(5000);
    }
    ~ShareProbe() {
        if (process_.state() == QProcess::NotRunning)
            return;
        send("quit");
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    void send(const QString& command) {
        process_.write((command + QLatin1Char('\n')).toUtf8());
        process_.waitForBytesWritten(2000);
    }
    // The rest of the first line not taken yet that starts with `prefix` (lines come in any order).
    std::optional<QString> await(const QString& prefix, int ms = 8000) {
        std::optional<QString> found;
        waitUntil(
            [&] {
                while (process_.canReadLine())
                    seen_ << QString::fromUtf8(process_.readLine()).trimmed();
                for (qsizetype i = taken_; i < seen_.size(); ++i)
                    if (seen_[i].startsWith(prefix)) {
                        found = seen_[i].mid(prefix.size()).trimmed();
                        seen_.move(i, taken_++);
                        return true;
                    }
                return process_.state() != QProcess::Running;
            },
            ms);
        return found;
    }
    std::optional<QRect> awaitRect(const QString& prefix, int ms = 8000) {
        const auto rest = await(prefix + QLatin1Char(' '), ms);
        return rest ? parseRect(*rest) : std::nullopt;
    }
    // What went on, for a failure's message.
    std::string describe() const {
        return QStringLiteral("state %1 exit %2, read: %3")
            .arg(int(process_.state()))
            .arg(process_.exitCode())
            .arg(seen_.join(QStringLiteral(" | ")))
            .toStdString();
    }
    QStringList seen(int ms) {
        waitUntil(
            [&] {
                while (process_.canReadLine())
                    seen_ << QString::fromUtf8(process_.readLine()).trimmed();
                return false;
            },
            ms);
        return seen_;
    }

private:
    QTemporaryDir home_;
    QProcess process_;
    QStringList seen_;
    qsizetype taken_ = 0; // lines before this one were answered
};

// What another program reads from the desktop's clipboard.
QString readClipboard(bool image) {
    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), testDisplay());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    reader.setProcessEnvironment(env);
    reader.start(QStringLiteral(CLIPBOARD_READER_PATH),
                 image ? QStringList{QStringLiteral("--image")} : QStringList{});
    reader.waitForStarted(5000);
    // The probe answers the selection request from its own event loop, so wait without blocking ours.
    waitUntil([&] { return reader.state() == QProcess::NotRunning || reader.canReadLine(); }, 10000);
    reader.waitForFinished(5000);
    return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
}

class ShareMenuDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = missingTestDesktop())
            GTEST_SKIP() << missing->toStdString();
        REQUIRE_PROGRAMS(QStringLiteral("trayer"));
        qputenv("DISPLAY", testDisplay().toLocal8Bit());
        x = std::make_unique<XTestDriver>();
        ASSERT_TRUE(x->available());
    }
    void TearDown() override {
        if (x)
            x->releaseAll();
    }
    void tap(uint8_t key) {
        x->key(key, true);
        x->key(key, false);
        x->sync();
    }
    std::unique_ptr<XTestDriver> x;
};

TEST_F(ShareMenuDesktopTest, UnderTrayerTheMenuOpensAtTheItemAndItsTextReachesOtherPrograms) {
    Trayer trayer;
    ASSERT_TRUE(trayer.running());
    ShareProbe probe(16);
    const auto available = probe.awaitRect(QStringLiteral("ready"));
    ASSERT_TRUE(available) << probe.describe();
    const auto icon = probe.awaitRect(QStringLiteral("icon"));
    ASSERT_TRUE(icon) << "trayer never docked the item";

    probe.send("share");
    const auto caption = probe.await(QStringLiteral("caption "));
    ASSERT_TRUE(caption && !caption->isEmpty()) << "sixteen lit prompts have a caption";
    const auto menu = probe.awaitRect(QStringLiteral("menu"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->top(), icon->bottom() + 1) << "right under the item";
    EXPECT_LE(menu->right(), available->right());
    EXPECT_GE(menu->left(), std::min(icon->left(), available->right() + 1 - menu->width()));
    saveScreen(trayer.selection(), QRect(available->right() - 400, 0, 400, 160), "menu-at-tray",
               "share-picker");

    tap(keyDown); // "Copy Text"
    tap(keyReturn);
    ASSERT_TRUE(probe.await(QStringLiteral("copied")));
    EXPECT_EQ(readClipboard(false), QStringLiteral("text ") + *caption);
}

TEST_F(ShareMenuDesktopTest, WithoutATrayTheImageMenuOpensAtTheCornerCopiesThePictureAndEscCopiesNothing) {
    ShareProbe probe(2); // too few for a caption: the image
    const auto available = probe.awaitRect(QStringLiteral("ready"));
    ASSERT_TRUE(available) << probe.describe();

    probe.send("share");
    ASSERT_TRUE(probe.await(QStringLiteral("caption")));
    const auto menu = probe.awaitRect(QStringLiteral("menu"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->top(), available->top() + 24) << "24 px in from the top-right corner";
    EXPECT_EQ(menu->right(), available->right());

    tap(keyEscape);
    ASSERT_TRUE(probe.await(QStringLiteral("menu closed")));
    EXPECT_FALSE(probe.seen(300).contains(QStringLiteral("copied")));
    EXPECT_EQ(readClipboard(true), QStringLiteral("empty")) << "nothing was copied";

    probe.send("share");
    ASSERT_TRUE(probe.awaitRect(QStringLiteral("menu")));
    tap(keyDown); // "Copy Image"
    tap(keyReturn);
    ASSERT_TRUE(probe.await(QStringLiteral("copied")));
    const QString read = readClipboard(true);
    EXPECT_TRUE(read.startsWith(QStringLiteral("image 1080 1350 "))) << read.toStdString();
}

} // namespace
