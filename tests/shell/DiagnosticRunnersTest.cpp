#include "capture/AXCapture.h"
#include "shell/PromptExportRunner.h"
#include "shell/SelfTestRunner.h"
#include "store/Database.h"
#include "support/PondrelProcess.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// A stream the runner writes to and the test reads back.
class Capture {
public:
    Capture() : file_(std::tmpfile(), &std::fclose) {}
    std::FILE* get() const { return file_.get(); }
    QString text() const {
        std::fflush(file_.get());
        std::rewind(file_.get());
        QByteArray bytes;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file_.get()))
            bytes.append(buffer, static_cast<qsizetype>(n));
        return QString::fromUtf8(bytes);
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

class PromptExportTest : public ::testing::Test {
protected:
    PromptExportTest() {
        db.open();
        for (int i = 1; i <= 25; ++i)
            db.insertPrompt(QStringLiteral("2026-05-28T12:%1:00.000Z").arg(i, 2, 10, QLatin1Char('0')),
                            QStringLiteral("org.chromium.Chromium"), QStringLiteral("raw secret %1").arg(i),
                            QStringLiteral("redacted %1").arg(i), QStringLiteral("none"));
    }

    struct Result {
        int status;
        QString out;
        QString err;
    };
    Result exportWith(const QStringList& after, Database* store = nullptr) {
        Capture out, err;
        QStringList arguments{"Pondrel", "--export-prompts-json"};
        arguments.append(after);
        const int status = PromptExportRunner::runWith(arguments, store ? *store : db, "2026-05-28", out.get(), err.get());
        return {status, out.text(), err.text()};
    }
    QJsonObject exported(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QString path(const QString& name) const { return root.path() + "/" + name; }

    TempRoot root;
    Database db{root.path() + "/store.db"};
};

} // namespace

TEST(SelfTestRunnerTest, PassesOnTheBuiltSetAndNamesWhatIsMissing) {
    Capture out, err;
    EXPECT_EQ(SelfTestRunner::runWith(AXCapture::knownPlaceholders(), out.get(), err.get()), 0);
    EXPECT_EQ(out.text(), "Self-test passed\n");
    EXPECT_EQ(err.text(), "");

    QSet<QString> missing = AXCapture::knownPlaceholders();
    missing.remove("work with chatgpt");
    missing.insert("please inspect this code path and explain the regression");
    Capture out2, err2;
    EXPECT_EQ(SelfTestRunner::runWith(missing, out2.get(), err2.get()), 1);
    EXPECT_EQ(out2.text(), "");
    EXPECT_EQ(err2.text(), "Self-test failed:\n"
                           "ChatGPT Work mode placeholder was not detected\n"
                           "ChatGPT Work mode punctuation variant was not detected\n"
                           "non-placeholder prompt was incorrectly detected\n");
    EXPECT_EQ(AXCapture::knownPlaceholderTexts().size(), 29);
}

TEST(SelfTestRunnerTest, TheProgramPassesItsSelfTest) {
    QTemporaryDir home;
    const PondrelRun run = runPondrel({"--self-test"}, home.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Self-test passed\n");
}

TEST_F(PromptExportTest, CountsAndDefaults) {
    struct Row {
        QStringList count;
        int exported;
    };
    const std::vector<Row> rows{{{}, 20}, {{"x"}, 20}, {{"0"}, 1}, {{"-3"}, 1}, {{"+5"}, 5}, {{"99"}, 25}};
    for (const Row& row : rows) {
        const QString file = path("export.json");
        const Result result = exportWith(QStringList{"2026-05-28", file} + row.count);
        ASSERT_EQ(result.status, 0) << result.err.toStdString();
        EXPECT_EQ(result.out, QStringLiteral("exported %1 redacted prompt(s) for 2026-05-28 -> %2\n")
                                  .arg(row.exported)
                                  .arg(file));
        const QJsonArray prompts = exported(file).value("prompts").toArray();
        ASSERT_EQ(prompts.size(), row.exported);
        // The last prompts of the day, in ascending order.
        EXPECT_EQ(prompts.last().toObject().value("text").toString(), "redacted 25");
    }
    const QJsonObject first = exported(path("export.json")).value("prompts").toArray().first().toObject();
    EXPECT_EQ(first.keys(), (QStringList{"localId", "source", "text", "ts"}));
    EXPECT_EQ(first.value("localId").toString(), "1");
    EXPECT_EQ(first.value("ts").toString(), "2026-05-28T12:01:00.000Z");
}

TEST_F(PromptExportTest, AnEmptyDayAndTheDefaultPath) {
    const Result result = exportWith({"2026-05-27", path("empty.json")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "exported 0 redacted prompt(s) for 2026-05-27 -> " + path("empty.json") + "\n");
    EXPECT_EQ(exported(path("empty.json")),
              (QJsonObject{{"isoDate", "2026-05-27"}, {"prompts", QJsonArray()}}));

    QFile::remove("/tmp/pondrel-prompts-2026-05-28.json");
    const Result defaults = exportWith({});
    EXPECT_EQ(defaults.out, "exported 20 redacted prompt(s) for 2026-05-28 -> /tmp/pondrel-prompts-2026-05-28.json\n");
    QFile::remove("/tmp/pondrel-prompts-2026-05-28.json");
}

TEST_F(PromptExportTest, TheFileIsPrivateHoldsNoRawTextAndReplacesAPlantedLink) {
    const QString victim = path("victim.txt");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const QString file = path("planted.json");
    ASSERT_TRUE(QFile::link(victim, file));
    const Result result = exportWith({"2026-05-28", file});
    ASSERT_EQ(result.status, 0) << result.err.toStdString();

    const QFileInfo info(file);
    EXPECT_FALSE(info.isSymLink());
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                    QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QFile victimFile(victim);
    ASSERT_TRUE(victimFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(victimFile.readAll(), "keep me");
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_FALSE(written.readAll().contains("raw secret"));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden).filter(".planted").size(), 0);
}

TEST_F(PromptExportTest, FailuresSayWhyWithStatusOne) {
    const Result unwritable = exportWith({"2026-05-28", path("no/such/folder/x.json")});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(unwritable.err.startsWith("export failed: ")) << unwritable.err.toStdString();
    EXPECT_TRUE(unwritable.out.isEmpty());

    QFile::remove(path("bad.db"));
    {
        QFile garbage(path("bad.db"));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
    }
    Database unreadable(path("bad.db"));
    const Result closed = exportWith({"2026-05-28", path("x.json")}, &unreadable);
    EXPECT_EQ(closed.status, 1);
    EXPECT_TRUE(closed.err.startsWith("export failed: "));
    EXPECT_FALSE(QFile::exists(path("x.json")));

    Capture out, err;
    EXPECT_EQ(PromptExportRunner::runWith({"Pondrel"}, db, "2026-05-28", out.get(), err.get()), 2);
    EXPECT_EQ(err.text(), "missing --export-prompts-json\n");
}
