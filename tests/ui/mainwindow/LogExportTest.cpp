#include "LogTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using namespace mainwindow_test;

class LogExport : public LogTest {
protected:
    QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList leftovers(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(LogExport, EveryEntryNewestFirstWithSortedKeysAndADimensionOnlyWhenScored) {
    const std::int64_t first = prompt(local(2026, 3, 3, 22, 15), QStringLiteral("first \"quoted\"\nline"),
                                      QStringLiteral("com.anthropic.claudefordesktop"));
    const std::int64_t second = prompt(local(2026, 3, 4, 9, 30), QStringLiteral("second"));
    ASSERT_TRUE(store.setTopDimension(second, QStringLiteral("task_management"), std::nullopt, std::nullopt));
    makeView();
    load();
    chosenPath = root.path() + "/out.json";
    view->exportJSON();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();

    const QByteArray bytes = read(*chosenPath);
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject newest = array[0].toObject();
    EXPECT_EQ(newest.keys(), (QStringList{"dimension", "id", "source", "text", "timestamp"}));
    EXPECT_EQ(newest["id"].toInteger(), second);
    EXPECT_EQ(newest["dimension"].toString(), QStringLiteral("task_management"));
    EXPECT_EQ(newest["timestamp"].toString(), QStringLiteral("2026-03-04T14:30:00.000Z"));
    const QJsonObject oldest = array[1].toObject();
    EXPECT_EQ(oldest.keys(), (QStringList{"id", "source", "text", "timestamp"}));
    EXPECT_EQ(oldest["id"].toInteger(), first);
    EXPECT_EQ(oldest["source"].toString(), QStringLiteral("com.anthropic.claudefordesktop"));
    EXPECT_EQ(oldest["text"].toString(), QStringLiteral("first \"quoted\"\nline"));
    // Pretty-printed, and in the file in that key order.
    EXPECT_TRUE(bytes.contains("\n    {\n        \"dimension\": \"task_management\",\n        \"id\": "));
    EXPECT_TRUE(logText().contains(QStringLiteral("exported 2 prompts to ") + *chosenPath));
}

TEST_F(LogExport, AnEmptyLogWritesAnEmptyArray) {
    makeView();
    load();
    chosenPath = root.path() + "/empty.json";
    const qsizetype before = logText().size();
    view->exportJSON();
    const QJsonDocument document = QJsonDocument::fromJson(read(*chosenPath));
    EXPECT_TRUE(document.isArray());
    EXPECT_TRUE(document.array().isEmpty());
    EXPECT_TRUE(logText().mid(before).contains(QStringLiteral("exported 0 prompts to ") + *chosenPath));
}

TEST_F(LogExport, TheProposedNameIsTheUTCDate) {
    const struct {
        QDateTime now;
        const char* name;
    } table[] = {
        {local(2026, 3, 4, 23, 30), "quorrin-velmorith-2026-03-05.json"}, // west of UTC: already tomorrow
        {local(2026, 3, 4, 18, 59), "quorrin-velmorith-2026-03-04.json"},
        {local(2026, 12, 31, 19, 0), "quorrin-velmorith-2027-01-01.json"},
    };
    makeView();
    for (const auto& row : table) {
        clock->jumpTo(row.now);
        view->exportJSON(); // cancelled: no path chosen
        EXPECT_EQ(proposedNames.back(), QLatin1String(row.name));
    }
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_TRUE(leftovers(root.path()).filter(QStringLiteral("json")).isEmpty());
}

TEST_F(LogExport, TheFileIsTheOwnersOnlyAndALinkAtThePathIsReplacedNotFollowed) {
    prompt(local(2026, 3, 4, 9, 0), QStringLiteral("a raw prompt"));
    makeView();
    load();
    const QString victim = root.path() + "/victim.txt";
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    chosenPath = root.path() + "/planted.json";
    ASSERT_TRUE(QFile::link(victim, *chosenPath));
    view->exportJSON();
    const QFileInfo written(*chosenPath);
    EXPECT_FALSE(written.isSymLink());
    EXPECT_EQ(written.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(written.permissions() & QFile::ReadOwner);
    EXPECT_EQ(read(victim), QByteArray("keep me"));
    EXPECT_EQ(QJsonDocument::fromJson(read(*chosenPath)).array().size(), 1);
}

TEST_F(LogExport, AFailedWriteWarnsLogsAndLeavesNothingBehind) {
    prompt(local(2026, 3, 4, 9, 0), QStringLiteral("a raw prompt"));
    makeView();
    load();
    const struct {
        QString path;
        QString folder;
    } table[] = {
        {root.path() + "/no-such-folder/out.json", root.path()},
        // A folder where the file should go: the rename fails after the temporary file was written.
        {root.path() + "/occupied", root.path()},
    };
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("occupied/inside")));
    for (const auto& row : table) {
        SCOPED_TRACE(row.path.toStdString());
        warnings.clear();
        const QStringList before = leftovers(row.folder);
        const qsizetype logBefore = logText().size();
        chosenPath = row.path;
        view->exportJSON();
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Export failed | "))) << warnings[0].toStdString();
        EXPECT_GT(warnings[0].size(), QStringLiteral("Export failed | ").size());
        EXPECT_TRUE(logText().mid(logBefore).contains(QStringLiteral("export failed: ")));
        EXPECT_EQ(leftovers(row.folder), before);
    }
    EXPECT_EQ(view->entries().size(), 1u) << "the log stays as it was";
}

} // namespace
