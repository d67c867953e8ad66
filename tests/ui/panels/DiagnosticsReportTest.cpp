// The diagnostics report and the allowlist editor: which log lines may appear, the report's exact
// text, and the allowlist file made or reloaded.
#include "SettingsTestSupport.h"

#include "ui/panels/DiagnosticsReport.h"

#include "Platform/foundation/Paths.h"
#include "core/Logger.h"

#include <QDir>
#include <QFile>

using namespace settings_test;

namespace {

QString quoted(int length) {
    return QLatin1Char('"') + QString(length, u'x') + QLatin1Char('"');
}

TEST(DiagnosticsFilter, EachRuleOnItsOwn) {
    const struct {
        QString line;
        bool safe;
    } cases[] = {
        {"capture: poll ok " + quoted(23), true},
        {"capture: poll ok " + quoted(24), false},
        {"capture: poll ok " + quoted(90), false},
        {"a lone \" quote " + QString(40, u'y'), true},
        {"two runs " + quoted(10) + " and " + quoted(12), true},
        {"\"" + QString(30, u'z'), true}, // never closed
        {"it said redactedText=3", false},
        {"it said RedactedText=3", true},
        {"PRIVACY SCAN 4 hits", false},
        {"parseJSONObject failed", false},
        {"prompt_rationale missing", false},
        {"raw text length 20", false},
        {"AX value preview: abc", false},
        {"Raw Text length 20", true},
        {"scheduler: next fire 07:00", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsPanelView::lineSafeForDiagnostics(c.line), c.safe) << c.line.toStdString();
}

TEST(DiagnosticsFilter, PrivacyScanBlocksDropEverythingInside) {
    const QStringList lines{
        "before",
        "x PRIVACY SCAN BEGIN",
        "the prompt itself",
        "PRIVACY SCAN note inside", // neither end: the block stays open
        "more of it",
        "x PRIVACY SCAN END",
        "after",
        "PRIVACY SCAN BEGIN but not at the end",
        "judged normally " + quoted(30),
        "kept",
        "y PRIVACY SCAN BEGIN",
        "never closed",
        "dropped to the end",
    };
    EXPECT_EQ(SettingsPanelView::filterLogLinesForDiagnostics(lines),
              (QStringList{"before", "after", "kept"}));
}

DiagnosticsReport::Facts facts() {
    DiagnosticsReport::Facts f;
    f.shortVersion = "1.4.2";
    f.buildVersion = "57";
    f.systemName = "Debian GNU/Linux 12 (bookworm)";
    f.accessibilityTrusted = true;
    f.signedIn = true;
    f.mentorHotkeyFailed = true;
    f.lastTrustChangeAt = QDateTime::fromString("2026-06-18T09:30:15.250+02:00", Qt::ISODateWithMs);
    f.lastTrustState = false;
    f.promptsToday = 12;
    f.recentAnalysisDates = {"2026-06-17", "2026-06-16"};
    return f;
}

TEST(DiagnosticsReport, GoldenReport) {
    const QByteArray log = "[2026-06-18 09:00:00] app started\n\n[2026-06-18 09:00:01] said \"" +
                           QByteArray(30, 'q') + "\"\r\n[2026-06-18 09:00:02] scheduler: ok\n";
    EXPECT_EQ(DiagnosticsReport::build(facts(), log),
              "Pondrel 1.4.2 (build 57)\n"
              "Linux Debian GNU/Linux 12 (bookworm)\n"
              "AX trusted: true\n"
              "AX diagnostics enabled: false\n"
              "Pondrel signed in: true\n"
              "Hotkey registration failed (summon): false\n"
              "Hotkey registration failed (mentor): true\n"
              "Last AX-trust transition: revoked at 2026-06-18T07:30:15Z\n"
              "---\n"
              "DB stats:\n"
              "  prompts today: 12\n"
              "  recent analyses: 2\n"
              "  most recent date: 2026-06-17\n"
              "---\n"
              "Last 50 log lines:\n"
              "[2026-06-18 09:00:00] app started\n"
              "[2026-06-18 09:00:02] scheduler: ok\n"
              "[1 line(s) filtered for privacy]");

    // No version, no trust change, no analysis: "?" and no optional lines.
    DiagnosticsReport::Facts bare;
    bare.systemName = "X";
    const QString report = DiagnosticsReport::build(bare, QByteArray());
    EXPECT_TRUE(report.startsWith("Pondrel ? (build ?)\nLinux X\n"));
    EXPECT_FALSE(report.contains("Last AX-trust transition"));
    EXPECT_FALSE(report.contains("most recent date"));
    EXPECT_TRUE(report.endsWith("  recent analyses: 0\n---\nLast 50 log lines:\n")) << report.toStdString();
}

TEST(DiagnosticsReport, KeepsTheLastFiftyKeptLinesAndCountsTheDropped) {
    const auto logOf = [](int safe, int unsafeEvery) {
        QByteArray log;
        for (int i = 1; i <= safe; ++i) {
            log += "line " + QByteArray::number(i) + "\n";
            if (unsafeEvery && i % unsafeEvery == 0)
                log += "raw text of " + QByteArray::number(i) + "\n";
        }
        return log;
    };
    const auto tail = [](const QString& report) { return report.section("Last 50 log lines:\n", 1); };

    QStringList expected;
    for (int i = 11; i <= 60; ++i)
        expected << QStringLiteral("line %1").arg(i);
    EXPECT_EQ(tail(DiagnosticsReport::build(facts(), logOf(60, 0))), expected.join('\n'));

    // 55 safe of 60 lines: the last 50 kept, and the note names 5.
    expected.clear();
    for (int i = 6; i <= 55; ++i)
        expected << QStringLiteral("line %1").arg(i);
    EXPECT_EQ(tail(DiagnosticsReport::build(facts(), logOf(55, 11))),
              expected.join('\n') + "\n[5 line(s) filtered for privacy]");
}

TEST(DiagnosticsReport, ALogThatIsNotUtf8OrUnreadableIsLeftOut) {
    for (const std::optional<QByteArray>& log :
         {std::optional<QByteArray>(QByteArray("fine\n\xC3\x28 broken\n")), std::optional<QByteArray>()}) {
        const QString report = DiagnosticsReport::build(facts(), log);
        EXPECT_TRUE(report.endsWith("Last 50 log lines:\n(log unavailable)")) << report.toStdString();
        EXPECT_FALSE(report.contains("fine"));
    }
}

class Diagnostics : public SettingsFixture {};

// The page's copy: the clipboard holds the report built from the running log, and the copy is logged.
TEST_F(Diagnostics, CopyPutsTheReportOnTheClipboard) {
    Logger::log(QStringLiteral("prompt said \"%1\"").arg(QString(40, u'p')));
    Logger::log(QStringLiteral("scheduler: diagnostics test line"));
    const qsizetype logAt = StoreFixtures::logSize();
    build();
    page->copyDiagnostics();
    const std::optional<QString> copied = pasteboard.string();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->startsWith("Pondrel ")) << copied->toStdString();
    EXPECT_TRUE(copied->contains("scheduler: diagnostics test line"));
    EXPECT_FALSE(copied->contains(QString(40, u'p')));
    EXPECT_TRUE(copied->contains("\n  prompts today: 0\n"));
    EXPECT_TRUE(StoreFixtures::logSince(logAt).contains(
        QStringLiteral("diagnostics copied to clipboard (%1 chars)").arg(copied->size())));
}

TEST_F(Diagnostics, AllowlistIsWrittenOnceThenReloaded) {
    QStringList openedFiles;
    int reloads = 0;
    SettingsPanelView::Services s = services();
    s.openFile = [&](const QString& path) {
        openedFiles << path;
        return true;
    };
    s.reloadConfiguration = [&] { ++reloads; };
    build(std::move(s));
    const QString path = Paths::dataDirectory() + "/allowlist.txt";
    QDir(Paths::dataDirectory()).removeRecursively();

    page->editAllowlist();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    EXPECT_EQ(bytes, DiagnosticsReport::allowlistTemplate());
    EXPECT_EQ(QString::fromUtf8(bytes).size(), 630);
    EXPECT_EQ(bytes.count('\n'), 16);
    EXPECT_EQ(QString::fromUtf8(bytes).split('\n').at(4),
              "# Tip: an app's identifier is usually the name of its .desktop file, without \".desktop\".");
    for (const QByteArray& line : bytes.split('\n'))
        EXPECT_TRUE(line.isEmpty() || line.startsWith('#')) << line.toStdString();
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(openedFiles, QStringList{path});

    // An edited file is reloaded, never rewritten.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("org.example.Chat\n");
    file.close();
    const qsizetype logAt = StoreFixtures::logSize();
    page->editAllowlist();
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(StoreFixtures::logSince(logAt).contains("settings: allowlist reloaded from disk"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "org.example.Chat\n");
    EXPECT_EQ(openedFiles, (QStringList{path, path}));
}

} // namespace
