#include "ShellRoutesRecorder.h"

#include "core/Config.h"
#include "core/Logger.h"
#include "shell/UrlEventRouter.h"
#include "shell/UrlSchemeRegistrar.h"
#include "support/TempRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString googleScheme =
    QStringLiteral("com.googleusercontent.apps.918406372159-m3tq8zx1wd5ry7pn2ka9ue4sg6jh0cbv");

QString logText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class UrlEventRouterTest : public ::testing::Test {
protected:
    UrlEventRouter& router() {
        if (!router_) {
            UrlEventRouter::Dependencies d;
            d.routes = recorder.routes();
            d.isOurScheme = [this](const QString& scheme) { return UrlSchemes::isOurs(scheme, config); };
            d.captureAttribution = [this](const QUrl& url) {
                recorder.events.append("attribution " + url.query());
            };
            d.syncGoogleConsent = [this] { recorder.events.append("consent sync"); };
            d.handleCallback = [this](const QUrl& url) {
                recorder.events.append("account " + url.toString());
            };
            d.accessibilityTrusted = [this](bool prompt) {
                recorder.events.append(prompt ? "trust prompt" : "trust check");
                return trusted;
            };
            d.developmentBuild = [this] { return development; };
            router_ = std::make_unique<UrlEventRouter>(std::move(d));
        }
        return *router_;
    }
    // Hands the text over and runs the event loop's turn that handles it.
    QStringList handle(const QString& text) {
        recorder.events.clear();
        router().handleGetURLEvent(text);
        EXPECT_TRUE(recorder.events.isEmpty()) << "handled before the event returned";
        QCoreApplication::processEvents();
        return recorder.events;
    }

    TempRoot root;
    Config config{Config::Values::compiledDefaults()};
    ShellRoutesRecorder recorder;
    bool trusted = true;
    bool development = false;

private:
    std::unique_ptr<UrlEventRouter> router_;
};

TEST_F(UrlEventRouterTest, EachHostEndsInItsPlaceAfterTheAttributionAndTheConsentSync) {
    const QStringList first{"attribution utm_source=x", "consent sync"};
    const QString callback = googleScheme + ":/oauth2redirect?state=s1&code=4/c1";
    struct Row {
        QString url;
        QStringList then; // after the attribution and the consent sync
    } rows[] = {
        {"quorrin-velmorith://open?utm_source=x", {"activate", "trust check", "popover opened deep_link"}},
        {"quorrin-velmorith://daily?utm_source=x",
         {"wire recap handlers", "show dailyRecap", "popover recap cleared"}},
        {"quorrin-velmorith://weekly?utm_source=x",
         {"wire recap handlers", "show weekly", "popover recap cleared"}},
        // Compared exactly: a capital letter is not the recap.
        {"quorrin-velmorith://Daily?utm_source=x", {"account quorrin-velmorith://daily?utm_source=x"}},
        {"quorrin-velmorith:/nothing?utm_source=x", {"account quorrin-velmorith:/nothing?utm_source=x"}},
        {"quorrin-velmorith://elsewhere/path?utm_source=x",
         {"account quorrin-velmorith://elsewhere/path?utm_source=x"}},
        {"QUORRIN-VELMORITH://weekly?utm_source=x",
         {"wire recap handlers", "show weekly", "popover recap cleared"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(handle(row.url), first + row.then) << row.url.toStdString();

    // The sign-in callback: to the account client, its query never in the log.
    const qsizetype logStart = logText().size();
    EXPECT_EQ(handle(callback),
              (QStringList{"attribution state=s1&code=4/c1", "consent sync", "account " + callback}));
    const QString log = logText().mid(logStart);
    EXPECT_TRUE(log.contains("url event: host=\n")) << log.toStdString();
    EXPECT_FALSE(log.contains("s1") || log.contains("4/c1") || log.contains("oauth2redirect"))
        << log.toStdString();
}

TEST_F(UrlEventRouterTest, OtherSchemesAndTextThatIsNoURLChangeNothing) {
    for (const QString& text :
         {QStringLiteral("https://example.com/daily?gclid=1"), QStringLiteral("file:///etc/passwd"),
          QStringLiteral("com.googleusercontent.apps.someone-else:/oauth2redirect?code=1"),
          QStringLiteral("just some words"), QStringLiteral(""), QStringLiteral("quorrin-velmorith://op en")})
        EXPECT_EQ(handle(text), QStringList{}) << text.toStdString();
}

TEST_F(UrlEventRouterTest, OpenPromptsForAccessibilityOnlyWhenUntrustedOutsideDevelopmentBuilds) {
    trusted = false;
    EXPECT_EQ(handle("quorrin-velmorith://open"),
              (QStringList{"attribution ", "consent sync", "activate", "trust check", "trust prompt",
                           "popover opened deep_link"}));
    development = true;
    EXPECT_EQ(handle("quorrin-velmorith://open"),
              (QStringList{"attribution ", "consent sync", "activate", "popover opened deep_link"}));
}

TEST_F(UrlEventRouterTest, EachURLLogsItsHostAlone) {
    const qsizetype logStart = logText().size();
    handle("quorrin-velmorith://daily?gclid=secret-click");
    handle("quorrin-velmorith://weekly");
    const QString log = logText().mid(logStart);
    EXPECT_TRUE(log.contains("url event: host=daily\n"));
    EXPECT_TRUE(log.contains("url event: host=weekly\n"));
    EXPECT_FALSE(log.contains("secret-click"));
    EXPECT_EQ(UrlEventRouter::literalHost("quorrin-velmorith://user@Daily:80/x"), "Daily");
}

} // namespace
