#include "core/Logger.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFileOfSize(const QString& path, qint64 size) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(size));
}

class LoggerTest : public ::testing::Test {
protected:
    TempRoot root;
    QString logPath() const { return root.dataDirectory() + "/velmor.log"; }
};

} // namespace

TEST_F(LoggerTest, FirstLineCreatesTheDataFolderAndFollowsTheFormat) {
    ASSERT_FALSE(QFileInfo::exists(root.dataDirectory()));
    Logger::log("scheduler: fired");
    EXPECT_EQ(Logger::fileURL(), logPath());
    const QString text = QString::fromUtf8(readAll(logPath()));
    EXPECT_TRUE(QRegularExpression(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] scheduler: fired\n$)").match(text).hasMatch())
        << text.toStdString();
}

TEST_F(LoggerTest, MessagesAreWrittenVerbatim) {
    Logger::log("a: one\ntwo");
    Logger::log("");
    Logger::log(QString::fromUtf8("b: caf\u00e9 \u2014 ok"));
    const QStringList lines = QString::fromUtf8(readAll(logPath())).split('\n');
    ASSERT_EQ(lines.size(), 5); // four lines and the empty rest after the last feed
    EXPECT_TRUE(lines[0].endsWith("] a: one"));
    EXPECT_EQ(lines[1], "two");
    EXPECT_TRUE(QRegularExpression(R"(^\[[^\]]+\] $)").match(lines[2]).hasMatch());
    EXPECT_TRUE(lines[3].endsWith(QString::fromUtf8("] b: caf\u00e9 \u2014 ok")));
}

TEST_F(LoggerTest, RotatesOnlyAtEveryThousandthCallAndOnlyAboveTheLimit) {
    Logger::log("first"); // creates the folder
    writeFileOfSize(logPath(), 10'485'761);
    QFile old(root.dataDirectory() + "/velmor.log.1");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older predecessor");
    old.close();

    for (int i = 2; i < 1000; ++i)
        Logger::log("filler");
    EXPECT_GT(QFileInfo(logPath()).size(), 10'485'761) << "no rotation before the 1000th call";
    Logger::log("thousandth");
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    EXPECT_GT(QFileInfo(root.dataDirectory() + "/velmor.log.1").size(), 10'485'761);
    Logger::log("after");
    EXPECT_TRUE(readAll(logPath()).endsWith("] after\n"));
    EXPECT_EQ(readAll(logPath()).count('\n'), 1);
}

TEST_F(LoggerTest, FileOfExactlyTheLimitIsKept) {
    Logger::log("first");
    for (int i = 1; i < 999; ++i)
        Logger::log("x");
    const qint64 lineSize = QString("[2026-01-01 00:00:00] y\n").size();
    writeFileOfSize(logPath(), 10'485'760 - lineSize);
    Logger::log("y"); // the 1000th call brings the file to exactly the limit
    EXPECT_EQ(QFileInfo(logPath()).size(), 10'485'760);
    EXPECT_FALSE(QFileInfo::exists(root.dataDirectory() + "/velmor.log.1"));
}

// The line is lost for the file but still reaches standard error, and the call returns normally.
TEST_F(LoggerTest, UnwritableFolderIsSilentlyIgnored) {
    Logger::log("first");
    QFile::remove(logPath());
    ASSERT_EQ(::chmod(QFile::encodeName(root.dataDirectory()).constData(), 0500), 0);
    testing::internal::CaptureStderr();
    Logger::log("lost for the file");
    const std::string err = testing::internal::GetCapturedStderr();
    ::chmod(QFile::encodeName(root.dataDirectory()).constData(), 0700);
    EXPECT_TRUE(QRegularExpression(R"(^\[[^\]]+\] lost for the file\n$)").match(QString::fromStdString(err)).hasMatch())
        << err;
    if (::geteuid() != 0) { // permissions do not stop root; the next test covers root too
        EXPECT_FALSE(QFileInfo::exists(logPath()));
    }
}

// A plain file where the data folder belongs stops every writer, root included.
TEST_F(LoggerTest, DataFolderThatIsAFileLosesTheLineForTheFileOnly) {
    Logger::log("first");
    ASSERT_TRUE(QDir(root.dataDirectory()).removeRecursively());
    {
        QFile blocker(root.dataDirectory());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
    }
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        Logger::log(QStringLiteral("line %1").arg(i));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(QRegularExpression(R"(^(\[[^\]]+\] line \d\n){3}$)").match(QString::fromStdString(err)).hasMatch())
        << err;
    EXPECT_EQ(readAll(root.dataDirectory()), "not a folder");
}
