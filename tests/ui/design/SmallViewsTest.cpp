#include "DesignTestSupport.h"

#include "ui/design/AILabelPill.h"
#include "core/AppAccessibility.h"
#include "ui/design/CloseOnCommandWWindow.h"
#include "ui/design/FocusableWidget.h"
#include "ui/design/GradientShimmerView.h"
#include "ui/design/InsetLineEdit.h"
#include "ui/design/QuorrinBrand.h"

#include "Platform/foundation/NotificationCenter.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

namespace {

double drawnSize(const QFont& font) {
    return font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
}

// The columns and rows that hold dark ink.
QRect inkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 140)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST(InsetLineEditTest, TextStandsElevenPixelsInOnOneCentredLine) {
    designAppearance();
    for (bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "secure" : "plain");
        InsetLineEdit field;
        field.setSecure(secure);
        field.setFont(QuorrinBrand::systemFont(13));
        QPalette palette = field.palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        field.setPalette(palette);
        field.resize(200, 30);
        field.setText(QStringLiteral("HHHH"));
        field.show();
        EXPECT_FALSE(field.hasFrame());
        EXPECT_EQ(field.isSecure(), secure);
        EXPECT_EQ(field.echoMode(), secure ? QLineEdit::Password : QLineEdit::Normal);
        EXPECT_EQ(field.textMargins(), QMargins(11, 0, 11, 0));
        const QRect ink = inkBounds(grabImage(&field));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left(), 11);
        EXPECT_LE(ink.left(), 11 + 4); // the field's own small inner margin
        EXPECT_NEAR((ink.top() + ink.bottom()) / 2.0, 14.5, 2.0);
    }
}

// Records the keys that reach it, as the base class chain would.
class KeyRecorder : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

class PressableView : public FocusableWidget {
public:
    using FocusableWidget::FocusableWidget;
    bool handles = true;
    int presses = 0;
    bool accessibilityPerformPress() override {
        ++presses;
        return handles;
    }
};

TEST(FocusableWidgetTest, ReturnEnterAndSpacePressItWhateverTheModifiers) {
    designAppearance();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool handles;
        bool presses;
        bool consumed;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true, true, true},
        {Qt::Key_Enter, Qt::KeypadModifier, true, true, true},
        {Qt::Key_Space, Qt::NoModifier, true, true, true},
        {Qt::Key_Return, Qt::ShiftModifier, true, true, true},
        {Qt::Key_Space, Qt::ControlModifier, true, true, true},
        {Qt::Key_A, Qt::NoModifier, true, false, false},
        {Qt::Key_Escape, Qt::NoModifier, true, false, false},
        {Qt::Key_Return, Qt::NoModifier, false, true, false}, // unhandled: the chain still sees it
        {Qt::Key_Space, Qt::NoModifier, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " handles=" << c.handles);
        KeyRecorder parent;
        auto* view = new PressableView(&parent);
        view->handles = c.handles;
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        QCoreApplication::sendEvent(view, &event);
        EXPECT_EQ(view->presses, c.presses ? 1 : 0);
        EXPECT_EQ(parent.keys.size(), c.consumed ? 0u : 1u);
    }
    PressableView view;
    EXPECT_EQ(view.focusPolicy(), Qt::StrongFocus);
}

class RefusingWindow : public CloseOnCommandWWindow {
public:
    bool refuse = false;
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeRequests;
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

TEST(CloseOnCommandWWindowTest, ExactlyControlWClosesBeforeTheFocusedChildSeesIt) {
    designAppearance();
    constexpr quint32 capsLock = 0x2;
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        int key;
        quint32 native;
        bool closes;
    } cases[] = {
        {"Ctrl+W", Qt::ControlModifier, Qt::Key_W, 0, true},
        {"Ctrl+Shift+W", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_W, 0, false},
        {"Ctrl+Alt+W", Qt::ControlModifier | Qt::AltModifier, Qt::Key_W, 0, false},
        {"Ctrl+Meta+W", Qt::ControlModifier | Qt::MetaModifier, Qt::Key_W, 0, false},
        {"Ctrl+keypad W", Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_W, 0, false},
        {"Ctrl+W with Caps Lock", Qt::ControlModifier, Qt::Key_W, capsLock, false},
        {"W", Qt::NoModifier, Qt::Key_W, 0, false},
        {"Ctrl+Q", Qt::ControlModifier, Qt::Key_Q, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefusingWindow window;
        auto* child = new KeyRecorder;
        child->setParent(&window);
        child->setFocusPolicy(Qt::StrongFocus);
        window.show();
        child->setFocus();
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, 0, 0, c.native);
        QCoreApplication::sendEvent(child, &event);
        EXPECT_EQ(window.closeRequests, c.closes ? 1 : 0);
        EXPECT_EQ(window.isVisible(), !c.closes);
        EXPECT_EQ(child->keys.size(), c.closes ? 0u : 1u);
    }

    RefusingWindow stubborn;
    stubborn.refuse = true;
    stubborn.show();
    QKeyEvent chord(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendEvent(&stubborn, &chord);
    EXPECT_EQ(stubborn.closeRequests, 1);
    EXPECT_TRUE(stubborn.isVisible());

    // A plain window is left alone.
    QWidget plain;
    plain.show();
    QKeyEvent other(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendEvent(&plain, &other);
    EXPECT_TRUE(plain.isVisible());
}

class Pill : public DesignTest {};

TEST_F(Pill, TextsSizesAndAccessibility) {
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::larger);
    AILabelPill pill;
    EXPECT_EQ(pill.label()->text(), QStringLiteral("AI-generated · Quorrin science"));
    EXPECT_NEAR(drawnSize(pill.label()->font()), 10.35, 1e-6);
    EXPECT_EQ(QFontInfo(pill.label()->font()).styleName(), QStringLiteral("Medium"));
    EXPECT_EQ(pill.label()->palette().color(QPalette::WindowText), QuorrinBrand::gray500().light);
    EXPECT_TRUE(pill.toolTip().startsWith(
        QStringLiteral("Coaching is generated by Quorrin's hosted coaching engine")));
    pill.adjustSize();
    EXPECT_EQ(pill.size(), pill.label()->sizeHint() + QSize(12, 4));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&pill);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::StaticText);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("AI-generated content"));
    EXPECT_EQ(a->text(QAccessible::Description), AILabelPill::tooltipCopy());
    const QImage image = grabImage(&pill);
    EXPECT_COLOR_NEAR(pixel(image, 2, pill.height() / 2), QuorrinBrand::gray100().light);
    EXPECT_EQ(pixel(image, 0, 0).alpha(), 0);
}

class Shimmer : public DesignTest {};

TEST_F(Shimmer, AnimatesOnlyWhileVisibleAndMotionIsAllowed) {
    struct Case {
        Config::A11yOverride override;
        bool systemReduce;
        bool visible;
        bool animates;
    };
    std::vector<Case> cases;
    for (auto o :
         {Config::A11yOverride::system, Config::A11yOverride::alwaysOn, Config::A11yOverride::alwaysOff})
        for (bool system : {false, true})
            for (bool visible : {false, true}) {
                const bool reduce =
                    o == Config::A11yOverride::alwaysOn || (o == Config::A11yOverride::system && system);
                cases.push_back({o, system, visible, visible && !reduce});
            }
    for (const Case& c : cases) {
        SCOPED_TRACE(Config::toString(c.override).toStdString() + (c.systemReduce ? " reduce" : " full") +
                     (c.visible ? " visible" : " hidden"));
        Config::shared().setReduceMotionOverride(c.override);
        designAppearance().setReduceMotion(c.systemReduce);
        GradientShimmerView view;
        view.resize(120, 80);
        if (c.visible)
            view.show();
        EXPECT_EQ(view.animationKeys(),
                  c.animates ? QStringList({"shimmerColors", "shimmerLocations"}) : QStringList());
        if (!c.animates) {
            EXPECT_EQ(view.currentColors(), GradientShimmerView::colorStopsA()); // the still diagonal
            EXPECT_EQ(view.currentLocations(), (std::vector<double>{0, 0.4, 0.7, 1.0}));
        }
    }
}

TEST_F(Shimmer, FollowsTheAccessibilitySignalAndStopsWhenHidden) {
    AppAccessibility::installNotificationBridge();
    Config::shared().setReduceMotionOverride(Config::A11yOverride::alwaysOn);
    GradientShimmerView view;
    view.resize(120, 80);
    view.show();
    EXPECT_TRUE(view.animationKeys().isEmpty());
    Config::shared().setReduceMotionOverride(Config::A11yOverride::alwaysOff);
    EXPECT_TRUE(view.animationKeys().isEmpty()); // until the signal
    NotificationCenter::shared().post(AppAccessibility::didChange());
    EXPECT_EQ(view.animationKeys().size(), 2);
    EXPECT_EQ(view.colorsAnimation()->duration(), 12000);   // 6 s each way
    EXPECT_EQ(view.locationsAnimation()->duration(), 9000); // 4.5 s each way
    EXPECT_EQ(view.colorsAnimation()->loopCount(), -1);

    // Half-way through a cycle the gradient has reached its other end, and comes back.
    view.colorsAnimation()->setCurrentTime(6000);
    view.locationsAnimation()->setCurrentTime(4500);
    EXPECT_EQ(view.currentColors()[0], GradientShimmerView::colorStopsB()[0]);
    const auto locations = view.currentLocations();
    EXPECT_NEAR(locations[1], 0.2, 1e-6);
    EXPECT_NEAR(locations[2], 0.6, 1e-6);
    view.colorsAnimation()->setCurrentTime(12000 - 1);
    EXPECT_TRUE(near(view.currentColors()[0], GradientShimmerView::colorStopsA()[0], 2));

    // The desktop's own switch reaches it through the bridge.
    Config::shared().setReduceMotionOverride(Config::A11yOverride::system);
    designAppearance().setReduceMotion(true);
    EXPECT_TRUE(view.animationKeys().isEmpty());
    designAppearance().setReduceMotion(false);
    EXPECT_EQ(view.animationKeys().size(), 2);
    view.hide();
    EXPECT_TRUE(view.animationKeys().isEmpty());
}

// The still gradient's colour at position t along its axis.
QColor stillGradientAt(double t) {
    const double stops[] = {0, 0.4, 0.7, 1.0};
    const auto& colors = GradientShimmerView::colorStopsA();
    for (int i = 0; i < 3; ++i) {
        if (t <= stops[i + 1]) {
            const double f = (t - stops[i]) / (stops[i + 1] - stops[i]);
            const QColor a = colors[i], b = colors[i + 1];
            return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * f,
                                    a.greenF() + (b.greenF() - a.greenF()) * f,
                                    a.blueF() + (b.blueF() - a.blueF()) * f);
        }
    }
    return colors.back();
}

TEST_F(Shimmer, PaintsTheRoundedDiagonalFromBottomLeftToTopRight) {
    Config::shared().setReduceMotionOverride(Config::A11yOverride::alwaysOn);
    GradientShimmerView view;
    view.resize(100, 100);
    const QImage image = grabImage(&view);
    EXPECT_EQ(pixel(image, 0, 0).alpha(), 0); // radius 14
    EXPECT_EQ(pixel(image, 99, 99).alpha(), 0);
    // Position along the axis from the bottom-left corner to the top-right one.
    auto along = [](int x, int y) { return (x + 0.5 + (100 - y - 0.5)) / 200.0; };
    for (QPoint p : {QPoint(5, 94), QPoint(50, 50), QPoint(94, 5), QPoint(20, 40)}) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        EXPECT_COLOR_NEAR(pixel(image, p.x(), p.y()), stillGradientAt(along(p.x(), p.y())));
    }
    saveGallery(&view, QStringLiteral("shimmer"));
}

class AccessibilityBridge : public DesignTest {};

TEST_F(AccessibilityBridge, OneSignalPerDisplayOptionChangeWithNothingInIt) {
    AppAccessibility::installNotificationBridge();
    AppAccessibility::installNotificationBridge(); // again: still one observer
    std::vector<Notification> seen;
    const auto token = NotificationCenter::shared().addObserver(
        QStringLiteral("VelmorAccessibilityDidChange"), [&](const Notification& n) { seen.push_back(n); });
    designAppearance().setIncreaseContrast(true);
    designAppearance().setReduceMotion(true);
    designAppearance().setDark(true); // not a display option
    settle();
    NotificationCenter::shared().removeObserver(token);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].userInfo.isEmpty());
    EXPECT_EQ(AppAccessibility::didChange(), QStringLiteral("VelmorAccessibilityDidChange"));

    // Announcing never fails, whether switched on or off.
    AppAccessibility::announce(QStringLiteral("Capture resumed."), AppAccessibility::Priority::high);
    AppAccessibility::announce(QString(), AppAccessibility::Priority::low);
    EXPECT_EQ(int(AppAccessibility::Priority::high), 90);
}

} // namespace
