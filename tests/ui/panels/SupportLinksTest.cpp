#include "SettingsTestSupport.h"

#include "BuildInfo.h"
#include "core/Legal.h"

#include <QSysInfo>
#include <QUrlQuery>

using namespace settings_test;

namespace {

class SupportLinks : public SettingsFixture {
protected:
    // The opened mail link's subject and body, decoded.
    static QString item(const QUrl& url, const char* key) {
        return QUrlQuery(url).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }
};

// The mail link carries the texts exactly: a space is %20 (never "+"), a line break %0A, and the
// characters that would end or split a query item are escaped.
TEST(SupportMail, TheLinkDecodesBackExactly) {
    const QString subject = QStringLiteral("Pondrel bug report \u2014 v1.4.2+beta (57) & more=100%");
    const QString body = SettingsPanelView::bugReportBody(QStringLiteral("v1.4.2 (57)"),
                                                          QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    const QUrl url = SettingsPanelView::mailtoURL(QStringLiteral("support@quorrin.com"), subject, body);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "support@quorrin.com");
    const QString encoded = url.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(encoded.startsWith("mailto:support@quorrin.com?subject=")) << encoded.toStdString();
    EXPECT_FALSE(encoded.contains('+')) << encoded.toStdString();
    EXPECT_FALSE(encoded.contains(' '));
    EXPECT_TRUE(encoded.contains("Pondrel%20bug%20report"));
    EXPECT_TRUE(encoded.contains("What%20happened%3A%0A%0A%0AWhat"));
    // Read back by what a mail program does: split at "&", then percent-decode each value.
    const QUrlQuery query(QUrl(encoded, QUrl::StrictMode));
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded),
              (QList<QPair<QString, QString>>{{"subject", subject}, {"body", body}}));
    EXPECT_EQ(body,
              "What happened:\n\n\nWhat you expected:\n\n\nSteps to reproduce:\n\n\n---\nApp: v1.4.2 (57)\n"
              "Linux: Debian GNU/Linux 12 (bookworm)");
    // Without a body there is none; without an address there is no link.
    EXPECT_FALSE(QUrlQuery(SettingsPanelView::mailtoURL("support@quorrin.com", "s", std::nullopt))
                     .hasQueryItem("body"));
    EXPECT_TRUE(SettingsPanelView::mailtoURL(QString(), "s", std::nullopt).isEmpty());
}

TEST_F(SupportLinks, MailsCarryTheVersionAndTheSystem) {
    const struct {
        QString version;
        const char* row;
        QString subject;
        bool body;
    } cases[] = {
        {"v1.4.2 (57)", "Report an issue", "Pondrel bug report \u2014 v1.4.2 (57)", true},
        {"v? (57)", "Report an issue", "Pondrel bug report \u2014 v? (57)", true},
        {"v1.4.2 (57)", "Email support", "Pondrel support \u2014 v1.4.2 (57)", false},
    };
    for (const auto& c : cases) {
        version = c.version;
        opened.clear();
        build();
        page->rowButton(c.row)->click();
        ASSERT_EQ(opened.size(), 1u) << c.row;
        const QUrl& mail = opened.front();
        EXPECT_EQ(mail.path(), QString::fromUtf8(BuildInfo::supportEmail));
        EXPECT_EQ(item(mail, "subject"), c.subject);
        EXPECT_EQ(QUrlQuery(mail).hasQueryItem("body"), c.body);
        if (c.body) {
            const QStringList lines = item(mail, "body").split('\n');
            ASSERT_GE(lines.size(), 2);
            EXPECT_EQ(lines[lines.size() - 2], "App: " + c.version);
            EXPECT_EQ(lines.last(), "Linux: " + QSysInfo::prettyProductName());
        }
        EXPECT_TRUE(alerts.isEmpty());
    }
}

// Nothing here opens mail links (no handler): the address goes to the clipboard and an alert says
// so; the event and the log line still follow.
TEST_F(SupportLinks, AMailNobodyOpensFallsBackToTheClipboard) {
    openSucceeds = false;
    pasteboard.setString(QStringLiteral("something the user copied"));
    build();
    const qsizetype logAt = StoreFixtures::logSize();
    page->rowButton("Email support")->click();
    const QString address = QString::fromUtf8(BuildInfo::supportEmail);
    EXPECT_EQ(pasteboard.string(), address);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], "Couldn't open your mail app.|Email " + address +
                             " directly \u2014 the address has been copied to your clipboard.");
    EXPECT_EQ(captured().last(), "support_email_opened");
    EXPECT_TRUE(StoreFixtures::logSince(logAt).contains("settings: email-support opened"));
}

// The tooltips name this build's hosts and documents.
TEST_F(SupportLinks, TooltipsNameTheBuildsHostsAndDocuments) {
    build();
    const QString updateHost = QUrl(QString::fromUtf8(BuildInfo::updateFeedURL)).host();
    ASSERT_FALSE(updateHost.isEmpty());
    EXPECT_EQ(page->rowButton("Check for updates")->toolTip(),
              "Look for a newer Pondrel build on " + updateHost + ".");
    EXPECT_EQ(page->rowButton("Email support")->toolTip(),
              "Opens your default mail app addressed to " + QString::fromUtf8(BuildInfo::supportEmail) + ".");
    EXPECT_EQ(page->rowButton("Report an issue")->toolTip(),
              "Opens a pre-filled bug report with your app version and Linux version.");
    EXPECT_EQ(page->rowButton("Privacy Policy")->toolTip(), "Opens the Privacy Policy at " +
                                                                LegalVersions::privacyURL().toString() +
                                                                " in your default browser.");
    EXPECT_EQ(page->rowButton("Terms of Service")->toolTip(), "Opens the Terms of Service at " +
                                                                  LegalVersions::termsURL().toString() +
                                                                  " in your default browser.");
    const QStringList analytics = page->telemetryToggle()->toolTip().split('\n');
    ASSERT_EQ(analytics.size(), 11);
    EXPECT_EQ(analytics.last(),
              "Data goes to " + QUrl(QString::fromUtf8(BuildInfo::analyticsHost)).host() +
                  " under an anonymous install ID. We don't sell or share it. Toggle off to stop "
                  "immediately.");
}

// The shipped entries of the acknowledgements document, in order, each as "Name (licence)".
TEST(AcknowledgementsTooltip, ListsTheShippedEntriesInOrder) {
    const QString markdown = QStringLiteral(
        "# Acknowledgements\n\nIntro.\n\n"
        "- **Qt 6** (Core, Gui) \u2014 The Qt Company and contributors. GNU Lesser General\n"
        "  Public License version 3.\n"
        "- **GoogleTest** (used to test Pondrel; not shipped) \u2014 Google LLC. BSD 3-Clause License.\n"
        "- **SQLCipher** \u2014 Zetetic LLC, built on SQLite (public domain, D. Richard Hipp). BSD-style\n"
        "  licence (SQLCipher licence).\n"
        "- **libsecret** and **GLib** \u2014 the GNOME Project. GNU Lesser General Public License version "
        "2.1.\n"
        "- **DejaVu Sans** \u2014 the DejaVu fonts team (Copyright \u00A9 2003 Bitstream, Inc.). Bitstream "
        "Vera "
        "licence.\n");
    EXPECT_EQ(
        SettingsPanelView::acknowledgementsTooltip(markdown),
        "Open-source software included in Pondrel: Qt 6 (GNU Lesser General Public License version 3), "
        "SQLCipher (BSD-style licence (SQLCipher licence)), libsecret and GLib (GNU Lesser General Public "
        "License version 2.1), DejaVu Sans (Bitstream Vera licence). Click View for full license text.");
    // The document the program carries: nothing marked as not shipped, and its first entry first.
    const QString shipped = SettingsPanelView::acknowledgementsTooltip(
        LegalDocs::loadMarkdown(QStringLiteral("Acknowledgements")));
    EXPECT_TRUE(
        shipped.startsWith("Open-source software included in Pondrel: Qt 6 (GNU Lesser General Public "
                           "License version 3), PCRE2 ("))
        << shipped.toStdString();
    EXPECT_TRUE(shipped.contains("SQLCipher ("));
    for (const char* notShipped : {"GoogleTest", "cpp-httplib", "Google Benchmark", "ICU"})
        EXPECT_FALSE(shipped.contains(notShipped)) << notShipped;
}

} // namespace
