#include "support/QtPrinting.h"
#include "transcript/CaptureHealthContext.h"

#include <gtest/gtest.h>

using Client = CaptureHealthContext::Client;
using Site = CaptureHealthContext::Site;

TEST(CaptureHealthContext, SafeVersionKeepsOnlyShortDottedNumbers) {
    struct Row {
        std::optional<QString> input;
        bool kept;
    };
    const std::vector<Row> rows{
        {QStringLiteral("1.2.3"), true},
        {QStringLiteral("2026.1"), true},
        {QStringLiteral("7"), true},
        {QStringLiteral("1.2.3.4"), true},
        {QStringLiteral("123456.1"), true},
        {QStringLiteral("1.2.3.4.5"), false},
        {QStringLiteral("1..2"), false},
        {QStringLiteral("1.2."), false},
        {QStringLiteral(".1"), false},
        {QStringLiteral("1.2b"), false},
        {QStringLiteral("1234567.1"), false},
        {QStringLiteral(""), false},
        {QStringLiteral(" 1.2"), false},
        {QStringLiteral("1.\u0663"), false}, // an Arabic-Indic digit is not an ASCII digit
        {std::nullopt, false},
        // 24 characters pass, 25 do not (four pieces of six digits cannot reach 25).
        {QStringLiteral("123456.123456.123456.123"), true},
        {QStringLiteral("123456.123456.123456.1234"), false},
        {QString(25, QLatin1Char('1')), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input.value_or(QStringLiteral("<none>")).toStdString());
        const auto kept = CaptureHealthContext::safeVersion(row.input);
        if (row.kept)
            EXPECT_EQ(kept, row.input);
        else
            EXPECT_FALSE(kept.has_value());
    }
    EXPECT_EQ(QStringLiteral("123456.123456.123456.123").size(), 24);

    // The constructor applies the same filter.
    EXPECT_EQ(CaptureHealthContext(Client::chrome, Site::claude, QStringLiteral("1.2b")).targetAppVersion,
              std::nullopt);
    EXPECT_EQ(CaptureHealthContext(Client::chrome, Site::claude, QStringLiteral("131.0")).targetAppVersion,
              QStringLiteral("131.0"));
}

TEST(CaptureHealthContext, KnownClientComparesExactly) {
    struct Row {
        const char* bundleID;
        Client client;
    };
    const std::vector<Row> rows{
        {"com.anthropic.claudefordesktop", Client::claude},
        {"com.anthropic.Claude", Client::claude},
        {"com.openai.chat", Client::chatgpt},
        {"com.openai.codex", Client::codex},
        {"com.conductor.app", Client::conductor},
        {"com.google.Chrome", Client::chrome},
        {"com.google.chrome", Client::otherSupported},
        {"com.google.Chrome.beta", Client::otherSupported},
        {"org.chromium.Chromium", Client::otherSupported},
        {"com.apple.Safari", Client::safari},
        {"org.mozilla.firefox", Client::firefox},
        {"company.thebrowser.Browser", Client::arc},
        {"com.todesktop.230313mzl4w4u92", Client::cursor},
        {"com.microsoft.VSCode", Client::vscode},
        {"com.exafunction.windsurf", Client::windsurf},
        {"dev.zed.Zed", Client::zed},
        {"com.mitchellh.ghostty", Client::terminal},
        {"com.googlecode.iterm2", Client::terminal},
        {"com.apple.Terminal", Client::terminal},
        {"org.gnome.Terminal", Client::otherSupported},
        {"", Client::otherSupported},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CaptureHealthContext::knownClient(QString::fromLatin1(row.bundleID)), row.client)
            << row.bundleID;
}

TEST(CaptureHealthContext, SupportedSiteTakesHostsAndSubdomainsInAnyCase) {
    struct Row {
        const char* host;
        Site site;
    };
    const std::vector<Row> rows{
        {"chatgpt.com", Site::chatgpt},
        {"CHATGPT.COM", Site::chatgpt},
        {"www.chatgpt.com", Site::chatgpt},
        {"chat.openai.com", Site::chatgpt},
        {"openai.com", Site::otherSupported},
        {"claude.ai", Site::claude},
        {"Claude.AI", Site::claude},
        {"beta.claude.ai", Site::claude},
        {"notclaude.ai", Site::otherSupported},
        {"claude.ai.example.com", Site::otherSupported},
        {"gemini.google.com", Site::gemini},
        {"google.com", Site::otherSupported},
        {"www.perplexity.ai", Site::perplexity},
        {"poe.com", Site::otherSupported},
        {"", Site::otherSupported},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CaptureHealthContext::supportedSite(QString::fromLatin1(row.host)), row.site) << row.host;
}

TEST(CaptureHealthContext, RawValuesRoundTrip) {
    for (Client client : CaptureHealthContext::allClients)
        EXPECT_EQ(CaptureHealthContext::clientFromString(CaptureHealthContext::toString(client)), client);
    for (Site site : CaptureHealthContext::allSites)
        EXPECT_EQ(CaptureHealthContext::siteFromString(CaptureHealthContext::toString(site)), site);
    EXPECT_EQ(CaptureHealthContext::toString(Client::otherSupported), QStringLiteral("other_supported"));
    EXPECT_EQ(CaptureHealthContext::clientFromString(QStringLiteral("Chrome")), std::nullopt);
    EXPECT_EQ(CaptureHealthContext::siteFromString(QStringLiteral("bing")), std::nullopt);
}
