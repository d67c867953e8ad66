#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/panels/AcknowledgementsWindowController.h"

#include "core/Config.h"
#include "core/Legal.h"
#include "support/UiTestSupport.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

namespace {

double pixelSize(const QFont& font) {
    return font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
}

class AcknowledgementsWindow : public UiTest {
protected:
    std::unique_ptr<AcknowledgementsWindowController> shown() {
        auto window = std::make_unique<AcknowledgementsWindowController>();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        return window;
    }
};

// The document as written, in one monospaced font; its size never follows the text size, the
// introduction's does.
TEST_F(AcknowledgementsWindow, ShowsTheDocumentAsWritten) {
    for (const auto& [scale, intro] : {std::pair{Config::TextScaleOverride::default_, 13.0},
                                       std::pair{Config::TextScaleOverride::largest, 16.9}}) {
        Config::shared().setTextScaleOverride(scale);
        auto window = shown();
        EXPECT_EQ(window->windowTitle(), "Acknowledgements");
        EXPECT_EQ(window->size(), QSize(620, 600));
        EXPECT_NEAR(pixelSize(window->introLabel()->runs()[0].font), intro, 0.01);
        EXPECT_NEAR(pixelSize(window->textView()->font()), 11.5, 0.01);
        EXPECT_EQ(window->textView()->font().styleHint(), QFont::Monospace);
        EXPECT_TRUE(window->textView()->isReadOnly());
        const QString text = window->textView()->toPlainText();
        EXPECT_EQ(text, LegalDocs::loadMarkdown(QStringLiteral("Acknowledgements")));
        EXPECT_TRUE(text.startsWith("# Acknowledgements")) << "heading marks unrendered";
        EXPECT_TRUE(text.contains("- **Qt 6**"));
        EXPECT_EQ(window->closeButton()->text(), "Close");
    }
}

// No smaller than 480 by 360; the document takes every extra pixel of height.
TEST_F(AcknowledgementsWindow, TheDocumentTakesTheExtraHeightAboveTheFloor) {
    auto window = shown();
    window->resize(300, 200);
    settle();
    EXPECT_EQ(window->size(), QSize(480, 360));
    const int small = window->documentFrame()->height();
    EXPECT_GT(small, 100);
    window->resize(480, 560);
    settle();
    EXPECT_EQ(window->documentFrame()->height(), small + 200);
    // 24 from the sides; the Close button 24 from the right and 18 from the bottom.
    EXPECT_EQ(window->documentFrame()->x(), 24);
    EXPECT_EQ(window->width() - window->documentFrame()->geometry().right() - 1, 24);
    const QRect close = window->closeButton()->geometry();
    EXPECT_EQ(window->width() - close.right() - 1, 24);
    EXPECT_EQ(window->height() - close.bottom() - 1, 18);
    EXPECT_EQ(close.height(), 32);
}

// Return and keypad Enter close it from anywhere in it, the focused text view included; keys of
// another window do not.
TEST_F(AcknowledgementsWindow, ReturnOrEnterClosesItFromAnyChild) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool inText;
    } cases[] = {{Qt::Key_Return, Qt::NoModifier, true},
                 {Qt::Key_Enter, Qt::KeypadModifier, true},
                 {Qt::Key_Return, Qt::NoModifier, false}};
    for (const auto& c : cases) {
        auto window = shown();
        QWidget* target = c.inText ? static_cast<QWidget*>(window->textView()) : window.get();
        target->setFocus();
        QTest::keyClick(target, c.key, c.modifiers);
        EXPECT_FALSE(window->isVisible());
    }
    auto window = shown();
    QWidget other;
    other.show();
    QTest::keyClick(&other, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    // Ctrl+W as every window of the application; the button as its own.
    QTest::keyClick(window->textView(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    window = shown();
    window->closeButton()->click();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
