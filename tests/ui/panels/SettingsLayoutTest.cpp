#include "SettingsTestSupport.h"

#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/panels/HotkeyRecorderControl.h"

#include "Platform/foundation/NotificationCenter.h"
#include "services/AuthManager.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace settings_test;

namespace {

const QString D = QStringLiteral("<cardRowDivider>");

class SettingsLayout : public SettingsFixture {};

// Every card in column order with its eyebrow and body: one 1-px divider between neighbouring rows,
// none above the first or below the last, and one more before the helper block.
TEST_F(SettingsLayout, CardsEyebrowsRowsAndDividers) {
    user = person(true);
    sessionHeld = true;
    build();
    const struct {
        QString eyebrow;
        QStringList body;
    } table[] = {
        {"ACCOUNT", {"Pondrel account", D, "<accountStatusRow>", D, "Profile", D, "Password"}},
        {"COACHING", {"Voice register", D, "<voiceSampleHelper>"}},
        {"SHARING", {"Display name"}},
        {"CAPTURE", {"Mode", D, "Show in-field glyph", D, "Next-draft reminder"}},
        {"UPDATES",
         {"Check for updates", D, "Install updates automatically", D, "Receive beta updates", D,
          "Current version"}},
        {"TELEMETRY", {"Share anonymous usage analytics"}},
        {"SUPPORT", {"Email support", D, "Report an issue"}},
        {"ABOUT", {"Ad measurement", D, "Privacy Policy", D, "Terms of Service", D, "Acknowledgements"}},
    };
    for (const auto& row : table)
        EXPECT_EQ(body(row.eyebrow), row.body) << row.eyebrow.toStdString();

    QStringList order;
    for (QWidget* c : cards()) {
        const QString eyebrow = c->property("eyebrow").toString();
        order << (eyebrow.isEmpty() ? QLatin1Char('<') + c->objectName() + QLatin1Char('>') : eyebrow);
        // Every card, row and divider is as wide as the column.
        EXPECT_EQ(c->width(), SettingsPanelView::columnWidth) << order.last().toStdString();
    }
    EXPECT_EQ(order, (QStringList{"<hotkeyCard>", "ACCOUNT", "COACHING", "SHARING", "CAPTURE", "UPDATES",
                                  "TELEMETRY", "SUPPORT", "ABOUT", "<accessibilityCard>", "<dangerZoneCard>",
                                  "<footerActionsRow>", "<brandLinkFooter>"}));

    // Dividers are 1 px of gray100; cards 16 px apart.
    const auto dividers = page->findChildren<QWidget*>(QStringLiteral("cardRowDivider"));
    ASSERT_FALSE(dividers.isEmpty());
    for (const QWidget* divider : dividers) {
        EXPECT_EQ(divider->size(), QSize(600, 1));
        EXPECT_EQ(Layer::of(divider)->backgroundColor(), lightOf(QuorrinBrand::gray100()));
    }
    const std::vector<QWidget*> column = cards();
    EXPECT_EQ(column[1]->y() - (column[0]->y() + column[0]->height()), 16);
    EXPECT_EQ(column[0]->y(), 24);

    // The accessibility card holds its one disclosure row; the eyebrows stand in primaryHover.
    const QStringList accessibility = [&] {
        QStringList items;
        for (QWidget* item : laidOut(page->accessibilityDisclosureContainer()))
            items << describe(item);
        return items;
    }();
    EXPECT_EQ(accessibility, QStringList{"Accessibility"});
    const auto* eyebrow = card("ACCOUNT")->findChild<BrandLabel*>(QStringLiteral("eyebrow"));
    EXPECT_EQ(eyebrow->runs()[0].color, QuorrinBrand::primaryHover());
    EXPECT_EQ(eyebrow->runs()[0].font.weight(), QFont::Medium);

    // Switches and dropdowns show what was read at once: no slide into place, no title cut short.
    for (const BrandSwitch* toggle :
         {page->rewriteHintToggle(), page->betaChannelToggle(), page->telemetryToggle()})
        EXPECT_EQ(toggle->knob()->x(), toggle->isOn() ? 16 : 2);
    for (BrandDropdown* dropdown : {page->voicePopup(), page->pausePopup()}) {
        EXPECT_LE(dropdown->width(), 110);
        for (int i = 0; i < int(dropdown->items().size()); ++i) {
            const QString& title = dropdown->items()[std::size_t(i)].title;
            if (title.size() > 12)
                continue; // "Pause until tmrw" may be cut at 110 px
            dropdown->selectIndex(i);
            EXPECT_EQ(dropdown->label()->text(), title);
        }
    }

    // A column that scrolls only vertically, without a frame.
    EXPECT_EQ(page->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(page->frameShape(), QFrame::NoFrame);
    EXPECT_GT(page->widget()->height(), page->viewport()->height());
}

// The account card for each sign-in state: its rows, the status line and the account button.
TEST_F(SettingsLayout, AccountCardFollowsTheSignInState) {
    const QStringList withVerification{"Pondrel account", D, "<accountStatusRow>", D, "Profile", D,
                                       "Password",        D, "Email verification"};
    const QStringList withoutVerification{"Pondrel account", D, "<accountStatusRow>", D, "Profile", D,
                                          "Password"};
    const struct {
        const char* name;
        bool session;
        std::optional<AuthUser> profile;
        QStringList rows;
        QString label;
        QString button;
    } cases[] = {
        {"signed out", false, std::nullopt, withVerification, "Not signed in", "Sign in"},
        {"verified", true, person(true), withoutVerification, "ana@example.com", "Sign out"},
        {"unverified", true, person(false), withVerification, "ana@example.com", "Sign out"},
        {"verification unknown", true, person(std::nullopt), withVerification, "ana@example.com", "Sign out"},
        // A stored profile whose session could not be read is signed out, button and row alike.
        {"profile without session", false, person(true), withVerification, "Not signed in", "Sign in"},
    };
    for (const auto& c : cases) {
        sessionHeld = c.session;
        user = c.profile;
        build();
        EXPECT_EQ(body("ACCOUNT"), c.rows) << c.name;
        EXPECT_EQ(page->accountLabel()->text(), c.label) << c.name;
        EXPECT_EQ(page->accountButton()->text(), c.button) << c.name;
        const auto& title = page->accountButton()->brandedTitle();
        ASSERT_TRUE(title) << c.name;
        if (c.button == QLatin1String("Sign in")) {
            // Primary: white semibold title on the primary fill, 32 px high.
            EXPECT_EQ(title->color, QuorrinBrand::textOnDark()) << c.name;
            EXPECT_EQ(Layer::of(page->accountButton())->backgroundColor(), lightOf(QuorrinBrand::primary()));
            EXPECT_EQ(page->accountButton()->minimumHeight(), 32);
        } else {
            EXPECT_EQ(title->color, QuorrinBrand::danger()) << c.name;
            EXPECT_EQ(Layer::of(page->accountButton())->backgroundColor(), QColor(Qt::transparent));
            EXPECT_FALSE(Layer::of(page->accountButton())->shadow()) << c.name;
        }
    }
}

// Signing in while the page is open changes the label and the button but keeps the row the page was
// built with; signing out turns them back.
TEST_F(SettingsLayout, ASignInWhileOpenKeepsTheVerificationRow) {
    build();
    ASSERT_TRUE(body("ACCOUNT").contains("Email verification"));
    sessionHeld = true;
    user = person(true);
    NotificationCenter::shared().post(desktopAuthStateChanged);
    EXPECT_EQ(page->accountLabel()->text(), "ana@example.com");
    EXPECT_EQ(page->accountButton()->text(), "Sign out");
    EXPECT_TRUE(body("ACCOUNT").contains("Email verification"));
    sessionHeld = false;
    user.reset();
    NotificationCenter::shared().post(desktopAuthStateChanged);
    EXPECT_EQ(page->accountButton()->text(), "Sign in");
    EXPECT_EQ(page->accountButton()->brandedTitle()->color, QuorrinBrand::textOnDark());
}

// The page as the main window holds it: a child of a content area much wider than its column. Every
// row gets the height it needs for that column, so no control reaches into the row below: above all
// the account card's primary "Sign in", the tallest control of its row, signed out from the start or
// after a sign-out while the page is open.
TEST_F(SettingsLayout, InTheWindowEveryRowHoldsItsControlWhole) {
    const struct {
        const char* name;
        bool signedInFirst;
        bool signOutWhileOpen;
    } cases[] = {
        {"signed out", false, false},
        {"signed in", true, false},
        {"signed out while open", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sessionHeld = c.signedInFirst;
        user = c.signedInFirst ? std::optional(person(true)) : std::nullopt;
        QWidget content;
        content.resize(1004, 760); // the main window's content area
        auto* layout = new QVBoxLayout(&content);
        layout->setContentsMargins(0, 0, 0, 0);
        page = std::make_unique<SettingsPanelView>(services());
        page->setParent(&content);
        layout->addWidget(page.get());
        content.show();
        settle();
        if (c.signOutWhileOpen) {
            sessionHeld = false;
            user.reset();
            NotificationCenter::shared().post(desktopAuthStateChanged);
            // The new size climbs the nested layouts one event-loop turn a level.
            for (int turn = 0; turn < 10; ++turn)
                settle();
        }
        ASSERT_EQ(page->accountButton()->text(),
                  c.signedInFirst && !c.signOutWhileOpen ? "Sign out" : "Sign in");

        QWidget* account = card("ACCOUNT");
        const QRect button(page->accountButton()->mapTo(account, QPoint(0, 0)),
                           page->accountButton()->size());
        EXPECT_TRUE(account->rect().contains(button))
            << button.y() << "+" << button.height() << " in a card " << account->height() << " high";
        const QWidget* status = account->findChild<QWidget*>(QStringLiteral("accountStatusRow"));
        EXPECT_LT(button.bottom(), status->mapTo(account, QPoint(0, 0)).y()) << "overlaps the status line";
        for (const QWidget* row : page->findChildren<QWidget*>(QStringLiteral("settingsRow"))) {
            const QString name = row->property("rowName").toString();
            EXPECT_GE(row->height(), row->heightForWidth(row->width())) << name.toStdString();
            for (const QWidget* control : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                EXPECT_TRUE(row->rect().contains(control->geometry())) << name.toStdString();
        }
        page->setParent(nullptr);
        page.reset();
    }
}

TEST_F(SettingsLayout, WithoutThePromptWidgetTheCaptureCardHasOnlyTheMode) {
    UserDefaults::standard().set(QStringLiteral("rewriteHint.userHidden"), true);
    Config noWidget{configured(false)};
    SettingsPanelView::Services s = services();
    s.config = &noWidget;
    build(std::move(s));
    EXPECT_EQ(body("CAPTURE"), QStringList{"Mode"});
    // The stored choices stay as they are.
    EXPECT_TRUE(UserDefaults::standard().boolForKey(QStringLiteral("rewriteHint.userHidden")));
}

// Today's rewrites from a real store, read once when the page is built.
TEST_F(SettingsLayout, TheHotkeyCardCountsTodaysRewrites) {
    const struct {
        int rewrites;
        const char* caption;
    } cases[] = {{0, "rewrites today"}, {1, "rewrite today"}, {2, "rewrites today"}};
    int recorded = 0;
    for (const auto& c : cases) {
        for (; recorded < c.rewrites; ++recorded)
            store.recordRewriteEvent("task_management", "draft", "rewrite");
        build();
        EXPECT_EQ(page->hotkeyCountLabel()->text(), QString::number(c.rewrites));
        EXPECT_EQ(page->hotkeyCountCaption()->text(), c.caption);
    }
    store.recordRewriteEvent("task_management", "draft", "rewrite");
    page->refresh();
    EXPECT_EQ(page->hotkeyCountLabel()->text(), "2");
    // A store that is not open counts 0.
    store.close();
    build();
    EXPECT_EQ(page->hotkeyCountLabel()->text(), "0");
    EXPECT_EQ(page->hotkeyCountCaption()->text(), "rewrites today");
}

// Row names, eyebrows and the count follow the text size; the version and the hot key do not.
TEST_F(SettingsLayout, TextSizesFollowTheTextSizeSetting) {
    const struct {
        Config::TextScaleOverride scale;
        double row, eyebrow, count, description;
    } cases[] = {
        {Config::TextScaleOverride::default_, 12, 10, 22, 11},
        {Config::TextScaleOverride::larger, 13.8, 11.5, 25.3, 12.65},
        {Config::TextScaleOverride::largest, 15.6, 13, 28.6, 14.3},
    };
    for (const auto& c : cases) {
        Config::shared().setTextScaleOverride(c.scale);
        build();
        const auto* row = page->findChild<BrandLabel*>(QStringLiteral("rowName"));
        EXPECT_NEAR(pixelSize(row->runs()[0].font), c.row, 0.01);
        const auto* eyebrow = card("ABOUT")->findChild<BrandLabel*>(QStringLiteral("eyebrow"));
        EXPECT_NEAR(pixelSize(eyebrow->runs()[0].font), c.eyebrow, 0.01);
        EXPECT_NEAR(pixelSize(page->hotkeyCountLabel()->runs()[0].font), c.count, 0.01);
        const auto* description = page->findChild<BrandLabel*>(QStringLiteral("rowDescription"));
        EXPECT_NEAR(pixelSize(description->runs()[0].font), c.description, 0.01);
        EXPECT_TRUE(description->runs()[0].font.italic());
        const auto* version = page->findChild<BrandLabel*>(QStringLiteral("versionLabel"));
        EXPECT_NEAR(pixelSize(version->runs()[0].font), 11, 0.01);
        EXPECT_EQ(version->text(), "v1.4.2 (57)");
        EXPECT_NEAR(pixelSize(page->hotkeyRecorder()->label()->runs()[0].font), 12, 0.01);
        // Nothing is cut at any size: every row's name shows whole.
        for (const auto* name : page->findChildren<BrandLabel*>(QStringLiteral("rowName")))
            EXPECT_FALSE(name->isTruncated()) << name->text().toStdString();
    }
}

// The footer: the quit button at the right asks the application to quit; the wordmark below it.
TEST_F(SettingsLayout, FooterQuitsAndShowsTheWordmark) {
    build();
    BrandButton* quit = page->quitButton();
    EXPECT_EQ(quit->text(), "Quit Pondrel");
    const QWidget* footer = quit->parentWidget();
    EXPECT_EQ(footer->width() - (quit->x() + quit->width()), 14);
    quit->click();
    EXPECT_EQ(calls, QStringList{"quit"});
    const auto* wordmark = page->findChild<QLabel*>(QStringLiteral("wordmark"));
    ASSERT_TRUE(wordmark);
    ASSERT_FALSE(wordmark->pixmap().isNull());
    const QSizeF shown = wordmark->pixmap().deviceIndependentSize();
    EXPECT_NEAR(shown.height(), 14, 0.5);
    EXPECT_LE(shown.width(), 110.5);
    EXPECT_EQ(wordmark->x(), 14);
}

} // namespace
