#include "core/Config.h"

#include "Platform/foundation/UserAccount.h"
#include "Platform/foundation/UserDefaults.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    ~PreferencesTest() override { Config::setStoredAccountNameProvider({}); }

    UserDefaults& defaults() { return UserDefaults::standard(); }

    TempRoot root;
    Config config{Config::Values::compiledDefaults()};
};

TEST_F(PreferencesTest, EnumerationPreferencesFallBackOnAnythingButAnExactRawValue) {
    struct Case {
        const char* key;
        QVariant stored; // invalid: absent
        std::function<QString(const Config&)> read;
        QString expected;
    };
    const auto textScale = [](const Config& c) { return Config::toString(c.textScaleOverride()); };
    const auto motion = [](const Config& c) { return Config::toString(c.reduceMotionOverride()); };
    const auto contrast = [](const Config& c) { return Config::toString(c.increaseContrastOverride()); };
    const auto voice = [](const Config& c) { return toString(c.coachingVoice()); };
    const auto practice = [](const Config& c) { return toString(c.activePracticeStreak()); };
    const std::vector<Case> cases{
        {"a11y.textScaleOverride", {}, textScale, "default"},
        {"a11y.textScaleOverride", "largest", textScale, "largest"},
        {"a11y.textScaleOverride", "Larger", textScale, "default"},
        {"a11y.textScaleOverride", 2, textScale, "default"},
        {"a11y.reduceMotionOverride", {}, motion, "system"},
        {"a11y.reduceMotionOverride", "alwaysOff", motion, "alwaysOff"},
        {"a11y.reduceMotionOverride", "alwaysoff", motion, "system"},
        {"a11y.increaseContrastOverride", "alwaysOn", contrast, "alwaysOn"},
        {"a11y.increaseContrastOverride", true, contrast, "system"},
        {"coachingVoice", {}, voice, "socratic"},
        {"coachingVoice", "analytical", voice, "analytical"},
        {"coachingVoice", "shouty", voice, "socratic"},
        {"activePracticeStreak", {}, practice, "verifyBeforeAct"},
        {"activePracticeStreak", "breadthFirst", practice, "breadthFirst"},
        {"activePracticeStreak", "BreadthFirst", practice, "verifyBeforeAct"},
    };
    for (const Case& c : cases) {
        defaults().set(QString::fromLatin1(c.key), c.stored);
        EXPECT_EQ(c.read(config), c.expected) << c.key << " = " << c.stored.toString().toStdString();
        EXPECT_EQ(c.read(Config::shared()), c.expected) << "the shared instance reads the same";
    }
}

TEST_F(PreferencesTest, SettersStoreTheRawValue) {
    config.setTextScaleOverride(Config::TextScaleOverride::larger);
    config.setReduceMotionOverride(Config::A11yOverride::alwaysOn);
    config.setIncreaseContrastOverride(Config::A11yOverride::alwaysOff);
    config.setCoachingVoice(CoachingVoice::minimal);
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("a11y.textScaleOverride")), QStringLiteral("larger"));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("a11y.reduceMotionOverride")), QStringLiteral("alwaysOn"));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("a11y.increaseContrastOverride")), QStringLiteral("alwaysOff"));
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("coachingVoice")), QStringLiteral("minimal"));
    EXPECT_EQ(Config::shared().coachingVoice(), CoachingVoice::minimal);
}

TEST_F(PreferencesTest, AnnouncementsAreOnUnlessSomethingIsStored) {
    EXPECT_TRUE(config.accessibilityAnnouncementsEnabled());
    for (const auto& [stored, expected] : std::vector<std::pair<QVariant, bool>>{
             {false, false}, {true, true}, {0, false}, {1, true}, {QStringLiteral("no"), false}}) {
        defaults().set(QStringLiteral("a11y.announcementsEnabled"), stored);
        EXPECT_EQ(config.accessibilityAnnouncementsEnabled(), expected) << stored.toString().toStdString();
    }
}

TEST_F(PreferencesTest, HotkeysNeedBothHalvesInTheUnsigned32BitRange) {
    struct Case {
        QVariant keyCode;
        QVariant modifiers;
        std::optional<Config::Hotkey> expected;
    };
    const std::vector<Case> cases{
        {46, {}, std::nullopt},
        {{}, 256, std::nullopt},
        {46, 768, Config::Hotkey{46, 768}},
        {-1, 768, std::nullopt},
        {Q_INT64_C(4294967296), 768, std::nullopt},
        {Q_INT64_C(4294967295), Q_INT64_C(4294967295), Config::Hotkey{4294967295u, 4294967295u}},
        {46, -5, std::nullopt},
        {QStringLiteral("46"), 768, std::nullopt},
        {46.5, 768, std::nullopt},
    };
    for (const char* family : {"hotkey", "mentorHotkey"}) {
        for (const Case& c : cases) {
            defaults().set(QLatin1String(family) + QStringLiteral(".keyCode"), c.keyCode);
            defaults().set(QLatin1String(family) + QStringLiteral(".modifierFlags"), c.modifiers);
            const auto actual = QLatin1String(family) == QLatin1String("hotkey") ? config.globalHotkey()
                                                                                 : config.mentorHotkey();
            EXPECT_EQ(actual, c.expected) << family << " " << c.keyCode.toString().toStdString() << "/"
                                          << c.modifiers.toString().toStdString();
        }
    }
}

TEST_F(PreferencesTest, ClearingTheShareNameMakesSharesAnonymous) {
    Config::setStoredAccountNameProvider([] { return std::optional<QString>(QStringLiteral("Ada Account")); });
    config.setShareDisplayName(QStringLiteral("  Ada  "));
    EXPECT_EQ(config.shareDisplayName(), QStringLiteral("  Ada  "));
    EXPECT_FALSE(defaults().boolForKey(QStringLiteral("share.anonymous")));

    config.setShareDisplayName(QString());
    EXPECT_FALSE(defaults().contains(QStringLiteral("share.displayName")));
    EXPECT_TRUE(defaults().boolForKey(QStringLiteral("share.anonymous")));
    EXPECT_EQ(config.shareDisplayName(), std::nullopt) << "no fallback to the account name";

    config.setShareDisplayName(std::nullopt);
    EXPECT_EQ(config.shareDisplayName(), std::nullopt);
}

TEST_F(PreferencesTest, ShareNameFallsBackToTheAccountThenTheUser) {
    defaults().set(QStringLiteral("share.anonymous"), false);
    Config::setStoredAccountNameProvider([] { return std::optional<QString>(QStringLiteral("Grace Account")); });
    EXPECT_EQ(config.shareDisplayName(), QStringLiteral("Grace Account"));
    EXPECT_FALSE(defaults().contains(QStringLiteral("share.displayName"))) << "the fallback is not stored";

    Config::setStoredAccountNameProvider([] { return std::optional<QString>(QString()); });
    EXPECT_EQ(config.shareDisplayName(), std::nullopt) << "an empty account name gives none";

    Config::setStoredAccountNameProvider({});
    const QString fullName = UserAccount::fullName();
    EXPECT_EQ(config.shareDisplayName(), fullName.isEmpty() ? std::nullopt : std::optional<QString>(fullName));
}

TEST_F(PreferencesTest, OverridesAndTextScale) {
    EXPECT_FALSE(Config::effectiveSetting(Config::A11yOverride::alwaysOff, true));
    EXPECT_TRUE(Config::effectiveSetting(Config::A11yOverride::alwaysOn, false));
    EXPECT_TRUE(Config::effectiveSetting(Config::A11yOverride::system, true));
    EXPECT_FALSE(Config::effectiveSetting(Config::A11yOverride::system, false));
    EXPECT_DOUBLE_EQ(22 * Config::textScaleFactor(Config::TextScaleOverride::default_), 22.0);
    EXPECT_DOUBLE_EQ(22 * Config::textScaleFactor(Config::TextScaleOverride::larger), 25.3);
    EXPECT_DOUBLE_EQ(22 * Config::textScaleFactor(Config::TextScaleOverride::largest), 28.6);
}

} // namespace
