#include "DeckTestSupport.h"

#include "ui/design/BrandButton.h"

#include "BuildInfo.h"

#include <QTest>

namespace {

class DeckLinks : public UiTest {
protected:
    ScriptedWorkspaceScope scope;
};

TEST_F(DeckLinks, OnlyAKnownTagWithAWebAddressOpensIt) {
    const QString valid = QStringLiteral("https://quorrin.com/");
    const QString study = QStringLiteral("http://kpmg.example/study?id=7#top");
    struct Address {
        QString text;
        bool opens;
    } addresses[] = {
        {QString(), false},
        {QStringLiteral("mailto:someone@quorrin.com"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("https://"), false},
        {QStringLiteral("https:///path-without-host"), false},
        {QStringLiteral("ftp://quorrin.com/"), false},
        {QStringLiteral("quorrin.com"), false},
        {QStringLiteral("https://quorrin .com/"), false},
        {valid, true},
        {study, true},
    };
    for (const Address& address : addresses) {
        for (int tag : {0, 1, 7, -1}) {
            SCOPED_TRACE(testing::Message()
                         << "tag " << tag << " address '" << address.text.toStdString() << "'");
            auto workspace = std::make_shared<ScriptedWorkspace>();
            Workspace::install(workspace);
            // The address under test on the tag's link, a valid one on the other link.
            MeasureScienceDeck::LinkAddresses links{tag == 0 ? address.text : valid,
                                                    tag == 1 ? address.text : valid};
            MeasureScienceDeck deck(MeasureGuideCatalog::all(), links);
            deck.openSource(tag);
            const auto opened = workspace->openedURLs();
            const bool expected = address.opens && (tag == 0 || tag == 1);
            ASSERT_EQ(opened.size(), expected ? 1u : 0u);
            if (expected) {
                EXPECT_EQ(opened[0], QUrl(address.text));
            }
        }
    }
}

TEST_F(DeckLinks, AClickOnALinkOpensItsAddressAndARefusedOpenIsSilent) {
    const MeasureScienceDeck::LinkAddresses links{QStringLiteral("https://quorrin.com/"),
                                                  QStringLiteral("https://kpmg.example/study")};
    DeckHost host(640, MeasureGuideCatalog::all(), links);
    QTest::mouseClick(host.deck->linkButtons()[1], Qt::LeftButton);
    QTest::mouseClick(host.deck->linkButtons()[0], Qt::LeftButton);
    EXPECT_EQ(scope.workspace->openedURLs(), (std::vector{QUrl(QStringLiteral("https://kpmg.example/study")),
                                                          QUrl(QStringLiteral("https://quorrin.com/"))}));
    scope.workspace->setOpenResult(false);
    QTest::mouseClick(host.deck->linkButtons()[0], Qt::LeftButton);
    EXPECT_EQ(scope.workspace->openedURLs().size(), 3u);
    EXPECT_EQ(host.deck->currentIndex(), 0);
}

TEST_F(DeckLinks, TheBuildsAddressesAreTheMakersHomePageAndAnUnsetStudy) {
    const auto addresses = MeasureScienceDeck::buildLinkAddresses();
    const auto science = MeasureScienceDeck::openableURL(addresses[0]);
    ASSERT_TRUE(science);
    EXPECT_EQ(science->scheme(), QStringLiteral("https"));
    EXPECT_EQ(science->host(), QString::fromUtf8(BuildInfo::productDomain));
    EXPECT_EQ(science->path(), QStringLiteral("/"));
    // Until the publisher's address is entered, the study link opens nothing.
    EXPECT_EQ(addresses[1], QString::fromUtf8(BuildInfo::studyURL));
    if (addresses[1].isEmpty()) {
        EXPECT_FALSE(MeasureScienceDeck::openableURL(addresses[1]));
    }
}

} // namespace
