// The acceptance window of changed terms, offscreen, over a bundle of short or long documents.
#include "support/UiTestSupport.h"

#include "Platform/foundation/Bundle.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Legal.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/panels/LegalAcceptanceWindowController.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString unread = QStringLiteral("Scroll to the bottom to continue.");
const QString read = QStringLiteral("Tick the box below to confirm you've read both.");
const QString ready = QStringLiteral("Thanks — you're all set.");

class LegalWindowTest : public UiTest {
protected:
    LegalWindowTest() {
        UserDefaults::standard().remove(QStringLiteral("legal.terms.accepted_version"));
        UserDefaults::standard().remove(QStringLiteral("legal.privacy.accepted_version"));
    }
    ~LegalWindowTest() override {
        UserDefaults::standard().remove(QStringLiteral("legal.terms.accepted_version"));
        UserDefaults::standard().remove(QStringLiteral("legal.privacy.accepted_version"));
    }
    Bundle bundle(int lines) {
        QDir(dir.path()).mkpath(QStringLiteral("Legal"));
        QString body = QStringLiteral("# Terms\n\n");
        for (int i = 0; i < lines; ++i)
            body += QStringLiteral("Line %1 of the document.\n").arg(i);
        for (const char* name : {"Terms_v2026-06-18", "Privacy_v2026-06-18"}) {
            QFile f(dir.path() + QStringLiteral("/Legal/") + QLatin1String(name) + QStringLiteral(".md"));
            f.open(QIODevice::WriteOnly);
            f.write(body.toUtf8());
        }
        return Bundle{std::nullopt, {}, dir.path()};
    }
    LegalAcceptanceWindowController& make(int lines) {
        window = std::make_unique<LegalAcceptanceWindowController>(bundle(lines));
        window->onAccept = [this] { ++accepts; };
        window->requestQuit = [this] { ++quits; };
        window->show();
        settle();
        return *window;
    }
    QString progress() const { return window->progressLabel()->displayedText(); }

    QTemporaryDir dir;
    std::unique_ptr<LegalAcceptanceWindowController> window;
    int accepts = 0, quits = 0;
};

TEST_F(LegalWindowTest, AShortTextCountsAsReadOnceShown) {
    LegalAcceptanceWindowController& w = make(2);
    EXPECT_EQ(w.size(), QSize(600, 660));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Before you get started"));
    EXPECT_TRUE(w.documentView()->isReadOnly());
    EXPECT_EQ(w.documentView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(w.scrolledToBottom());
    EXPECT_EQ(progress(), read);
    EXPECT_FALSE(w.acceptButton()->isEnabled());
    // Markdown shows as written, both documents and the footer in order.
    const QString text = w.documentView()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("# Terms")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n\n— — —\n\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\nTerms v2026-06-18 · Privacy v2026-06-18\n")));
}

TEST_F(LegalWindowTest, TheEndIsWithinEightPixels) {
    const struct {
        int shortBy;
        bool counts;
    } rows[] = {{9, false}, {8, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shortBy);
        LegalAcceptanceWindowController& w = make(200);
        QScrollBar* bar = w.documentView()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 20);
        EXPECT_FALSE(w.scrolledToBottom());
        EXPECT_EQ(progress(), unread);
        bar->setValue(bar->maximum() - row.shortBy);
        EXPECT_EQ(w.scrolledToBottom(), row.counts);
        // Scrolling back up never undoes it.
        bar->setValue(0);
        EXPECT_EQ(w.scrolledToBottom(), row.counts);
    }
}

TEST_F(LegalWindowTest, StateTableSwitchAndLabel) {
    LegalAcceptanceWindowController& w = make(200);
    // Agreed but unread: the button stays off.
    w.agreeLabelClicked();
    EXPECT_TRUE(w.agreeSwitch()->isOn());
    EXPECT_EQ(progress(), unread);
    EXPECT_FALSE(w.acceptButton()->isEnabled());
    w.acceptTapped();
    EXPECT_EQ(accepts, 0);
    w.documentView()->verticalScrollBar()->setValue(w.documentView()->verticalScrollBar()->maximum());
    EXPECT_EQ(progress(), ready);
    EXPECT_TRUE(w.acceptButton()->isEnabled());
    // The switch itself, off and on again.
    w.agreeSwitch()->accessibilityPerformPress();
    EXPECT_EQ(progress(), read);
    EXPECT_FALSE(w.acceptButton()->isEnabled());
    QTest::mouseClick(w.agreeLabel(), Qt::LeftButton);
    EXPECT_TRUE(w.agreeSwitch()->isOn());
    EXPECT_EQ(progress(), ready);
}

TEST_F(LegalWindowTest, AcceptRecordsAndHidesWithoutQuitting) {
    LegalAcceptanceWindowController& w = make(2);
    w.agreeLabelClicked();
    w.acceptTapped();
    EXPECT_TRUE(LegalAcceptance::isCurrent());
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("legal.terms.accepted_version")),
              QStringLiteral("2026-06-18"));
    EXPECT_EQ(accepts, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(LegalWindowTest, DeclineAndCloseQuitWithoutRecording) {
    LegalAcceptanceWindowController& w = make(2);
    int declines = 0;
    w.onDecline = [&] { ++declines; };
    w.declineTapped();
    EXPECT_EQ(declines, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(quits, 2);
    EXPECT_FALSE(LegalAcceptance::isCurrent());
    EXPECT_EQ(accepts, 0);
}

TEST_F(LegalWindowTest, Gallery) {
    saveGalleryVariants(
        [this]() -> std::unique_ptr<QWidget> {
            auto w = std::make_unique<LegalAcceptanceWindowController>(bundle(200));
            return w;
        },
        QStringLiteral("legal"), QStringLiteral("unread"));
    saveGalleryVariants(
        [this]() -> std::unique_ptr<QWidget> {
            auto w = std::make_unique<LegalAcceptanceWindowController>(bundle(3));
            w->show();
            settleUi();
            w->agreeLabelClicked();
            // The picture shows where the switch's slide ends.
            if (QVariantAnimation* slide = w->agreeSwitch()->animation())
                slide->setCurrentTime(slide->duration());
            return w;
        },
        QStringLiteral("legal"), QStringLiteral("ready"));
}

} // namespace
