#include "sharing/ShareLinks.h"

#include <gtest/gtest.h>

namespace {

const QString id = QStringLiteral("0123456789abcd");

struct LinkCase {
    const char* name;
    std::optional<QUrl> link;
    std::optional<QString> expected;
};

TEST(ShareLinksTest, EachPageIsTheTrimmedBaseThePageLetterAndTheShareIdOfThePayload) {
    const QString base = QStringLiteral("https://share.example.org");
    const std::vector<LinkCase> cases = {
        {"day", ShareLinks::dayURL(base, id, "2025-03-14"),
         "https://share.example.org/s/0123456789abcd-20250314"},
        {"day, trailing slashes", ShareLinks::dayURL(base + "//", id, "2025-03-14"),
         "https://share.example.org/s/0123456789abcd-20250314"},
        {"day, leading slash", ShareLinks::dayURL("/" + base + "/", id, "2025-03-14"),
         "https://share.example.org/s/0123456789abcd-20250314"},
        {"week in the last ISO week of 2024", ShareLinks::weekURL(base, id, "2024-12-29"),
         "https://share.example.org/w/0123456789abcd-202452"},
        {"week that is ISO week 1 of 2026", ShareLinks::weekURL(base + "/", id, "2026-01-04"),
         "https://share.example.org/w/0123456789abcd-202601"},
        {"week ending on no date", ShareLinks::weekURL(base, id, "last sunday"), std::nullopt},
        {"milestone", ShareLinks::milestoneURL(base, id, "total-100prompts", QDate(2025, 3, 14)),
         "https://share.example.org/m/0123456789abcd-total-100prompts-20250314"},
        {"a base without a host", ShareLinks::dayURL("not a url", id, "2025-03-14"), std::nullopt},
        {"an empty base", ShareLinks::dayURL("", id, "2025-03-14"), std::nullopt},
        {"a base with a path keeps it", ShareLinks::dayURL(base + "/pages/", id, "2025-03-14"),
         "https://share.example.org/pages/s/0123456789abcd-20250314"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.link.has_value(), c.expected.has_value());
        if (c.link)
            EXPECT_EQ(c.link->toString(QUrl::FullyEncoded), *c.expected);
    }
}

TEST(ShareLinksTest, TheImageShowsHostAndPathAndTheWeekKeyIsTheLinksLastPiece) {
    const std::optional<QUrl> day = ShareLinks::dayURL("https://share.example.org:8443", id, "2025-03-14");
    EXPECT_EQ(ShareLinks::displayText(day), QStringLiteral("share.example.org/s/0123456789abcd-20250314"));
    EXPECT_EQ(ShareLinks::displayText(std::nullopt), std::nullopt);

    EXPECT_EQ(ShareLinks::weekKeyOf(ShareLinks::weekURL("https://s.example", id, "2025-03-09")), "202510");
    EXPECT_EQ(ShareLinks::weekKeyOf(QUrl("https://s.example/w/202510")), "202510") << "no hyphen: all of it";
    EXPECT_EQ(ShareLinks::weekKeyOf(QUrl("https://s.example/w/abc--")), "abc") << "empty pieces dropped";
    EXPECT_EQ(ShareLinks::weekKeyOf(std::nullopt), QString());
}

TEST(ShareLinksTest, TheWeekKeyFollowsTheIsoWeekYearAcrossNewYear) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"2024-12-29", "202452"}, {"2024-12-30", "202501"}, {"2026-01-04", "202601"},
        {"2021-01-03", "202053"}, {"2025-03-09", "202510"},
    };
    for (const auto& [day, key] : cases)
        EXPECT_EQ(ShareLinks::isoWeekKey(day), QString::fromLatin1(key)) << day;
    EXPECT_EQ(ShareLinks::isoWeekKey("2025-02-30"), std::nullopt);
}

} // namespace
