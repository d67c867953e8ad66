#include "shell/PrivacyScanTestRunner.h"

#include "support/PondrelProcess.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QString contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, static_cast<qsizetype>(n));
    return QString::fromUtf8(bytes);
}

} // namespace

TEST(PrivacyScanTestRunner, JoinsTheWordsAfterTheSwitch) {
    EXPECT_EQ(PrivacyScanTestRunner::inputText({"Pondrel", "--privacy-scan-test"}),
              "Ask for follow-up changes");
    EXPECT_EQ(PrivacyScanTestRunner::inputText({"Pondrel", "--privacy-scan-test", "a", "b  c", "d"}),
              "a b  c d");
    EXPECT_EQ(
        PrivacyScanTestRunner::inputText({"Pondrel", "x", "--privacy-scan-test", "y", "--privacy-scan-test"}),
        "y --privacy-scan-test");
    EXPECT_EQ(PrivacyScanTestRunner::inputText({"Pondrel", "--privacy-scan-test", ""}),
              "Ask for follow-up changes");
}

TEST(PrivacyScanTestRunner, PrintsTheRedactedTextAndTheScanState) {
    ASSERT_TRUE(QFileInfo(pondrelProgram()).isExecutable()) << pondrelProgram().toStdString();
    TempRoot root;
    const PondrelRun redacted =
        runPondrel({"--privacy-scan-test", "mail me at a@b.co,", "key", "sk-ant-api03-abcdefghijklmnopqrst"},
                   root.path() + "/home");
    EXPECT_EQ(redacted.exitCode, 0);
    EXPECT_EQ(redacted.out, "mail me at [REDACTED_EMAIL], key [REDACTED_ANTHROPIC_KEY]\n");
    EXPECT_TRUE(redacted.err.contains("privacy scan: complete"))
        << redacted.err.toStdString();

    const PondrelRun fallback = runPondrel({"--privacy-scan-test"}, root.path() + "/home");
    EXPECT_EQ(fallback.exitCode, 0);
    EXPECT_EQ(fallback.out, "Ask for follow-up changes\n");
}

TEST(PrivacyScanTestRunner, SaysWhenTheScanWasDegraded) {
    TempRoot root;
    PrivacyScanSettings settings;
    settings.privacyScanProvider = PrivacyScanSettings::Provider::appleFoundation; // no model on this system
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    EXPECT_EQ(PrivacyScanTestRunner::runWith({"Pondrel", "--privacy-scan-test", "call", "555-123-4567"},
                                             settings, out, err),
              0);
    EXPECT_EQ(contents(out), "call [REDACTED_PHONE]\n");
    EXPECT_TRUE(contents(err).startsWith("privacy scan: degraded")) << contents(err).toStdString();
    std::fclose(out);
    std::fclose(err);
}

TEST(PrivacyScanTestRunner, ObeysTheConfigurationFile) {
    TempRoot root;
    const QString home = root.path() + "/home";
    QDir().mkpath(home + "/.velmor-coach");
    QFile config(home + "/.velmor-coach/config.json");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"privacy_scan_provider": "apple_foundation"})");
    config.close();
    const PondrelRun run = runPondrel({"--privacy-scan-test", "call", "555-123-4567"}, home);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "call [REDACTED_PHONE]\n");
    EXPECT_TRUE(run.err.contains("privacy scan: degraded")) << run.err.toStdString();
}
