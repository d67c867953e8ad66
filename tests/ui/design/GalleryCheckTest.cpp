// The gallery check itself, on small pictures built to show each fault and each way out of one, and
// the writer that pictures a view in each variant.
#include "DesignTestSupport.h"

#include "support/GalleryCheck.h"

#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>

#include <functional>

namespace {

QLabel* plainLabel(QWidget* parent, const QString& text, const QColor& color) {
    auto* label = new QLabel(text, parent);
    label->setFont(QuorrinBrand::systemFont(13));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

// A white card with whatever `fill` adds, laid out and shown.
std::unique_ptr<QWidget> card(const std::function<void(QWidget*)>& fill, QSize size = {240, 60}) {
    auto root = std::make_unique<QWidget>();
    root->setAutoFillBackground(true);
    QPalette p = root->palette();
    p.setColor(QPalette::Window, Qt::white);
    root->setPalette(p);
    root->resize(size);
    fill(root.get());
    root->show();
    settleUi();
    return root;
}

// Paints a gradient from black to dark blue under its children.
class GradientPanel : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, QColor(10, 10, 10));
        g.setColorAt(1, QColor(20, 40, 90));
        p.fillRect(rect(), g);
    }
};

// Paints one text itself and lists it (as wide as the view, or as `setTextWidth` has it; in a room
// when given one).
class PaintingView : public QWidget, public PaintedTextSource {
public:
    PaintingView(QString text, QColor color, QColor ground)
        : text_(std::move(text)), color_(color), ground_(ground) {}
    void setTextWidth(int width) { textWidth_ = width; }
    void setRoom(const QRectF& room) { room_ = room; }
    std::vector<PaintedText> paintedTexts() const override {
        return {{text_, text_, textRect(), color_, room_}};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ground_);
        p.setFont(QuorrinBrand::systemFont(13, 600));
        p.setPen(color_);
        p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QRectF textRect() const { return QRectF(8, 8, textWidth_ ? textWidth_ : width() - 16, height() - 16); }
    QString text_;
    QColor color_, ground_;
    int textWidth_ = 0;
    QRectF room_;
};

// Paints a list's rows itself: "Faint" faint, the rest dark, each row 24 px high; lists them.
class ListingDelegate : public QStyledItemDelegate, public PaintedItemTextSource {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 24}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const PaintedText t = text(option.rect, index);
        p->setFont(QuorrinBrand::systemFont(13, 600));
        p->setPen(t.color);
        p->drawText(t.rect, Qt::AlignLeft | Qt::AlignVCenter, t.text);
    }
    std::vector<PaintedText> paintedTexts(const QWidget*, const QRect& rect,
                                          const QModelIndex& index) const override {
        return {text(rect, index)};
    }

private:
    static PaintedText text(const QRect& rect, const QModelIndex& index) {
        const QString s = index.data().toString();
        return {s,
                s,
                QRectF(rect.adjusted(6, 2, -6, -2)),
                s == QLatin1String("Faint") ? QColor(230, 230, 230) : QColor(30, 30, 30),
                {}};
    }
};

struct Case {
    const char* name;
    std::function<void(QWidget*)> fill;
    int failures;
    const char* message; // a part of the failure, or of the line when none
};

class GalleryCheckTest : public DesignTest {};

TEST_F(GalleryCheckTest, FindsCutAndFaintTextsAndLetsTheRestPass) {
    const Case cases[] = {
        {"a readable label passes",
         [](QWidget* root) { plainLabel(root, "Readable", QColor(40, 40, 40))->move(10, 10); }, 0,
         "1 labels, 0 elided, lowest contrast 14."},
        {"a faint label fails with its figure",
         [](QWidget* root) { plainLabel(root, "Hardly there", QColor(208, 208, 208))->move(10, 10); }, 1,
         "\"Hardly there\" is 1.5:1 against its background (#d0d0d0 on #ffffff), under 3:1"},
        {"a label cut to fit by its view fails naming its whole text",
         [](QWidget* root) {
             auto* label = plainLabel(root, "Informa\u2026", Qt::black);
             label->setAccessibleName("Informational");
             label->move(10, 10);
         },
         1, "\"Informational\" is cut: shows \"Informa\u2026\""},
        {"a chip's label cut to fit names its whole text through the chip",
         [](QWidget* root) {
             auto* chip = new QWidget(root);
             chip->setAccessibleName("Task lens, current");
             chip->resize(120, 30);
             plainLabel(chip, "T\u2026", Qt::black)->move(4, 4);
         },
         1, "\"Task lens, current\" is cut: shows \"T\u2026\""},
        {"a text that itself ends in an ellipsis is whole",
         [](QWidget* root) {
             auto* chip = new QWidget(root);
             chip->setAccessibleName("Mentor");
             chip->resize(200, 30);
             plainLabel(chip, "Reading your prompt\u2026", Qt::black)->move(4, 4);
         },
         0, "1 labels, 0 elided"},
        {"a one-line label narrower than its text fails",
         [](QWidget* root) {
             auto* label = plainLabel(root, "A title far wider than its room", Qt::black);
             label->setGeometry(10, 10, 60, 20);
         },
         1, "\"A title far wider than its room\" is cut: needs"},
        {"a wrapping label shorter than its lines fails",
         [](QWidget* root) {
             auto* label =
                 plainLabel(root, "A body that wraps over three or four lines at this width", Qt::black);
             label->setWordWrap(true);
             label->setGeometry(10, 5, 90, 20);
         },
         1, "is cut: needs"},
        {"a label its parent cuts off fails",
         [](QWidget* root) {
             auto* box = new QWidget(root);
             box->setGeometry(0, 0, 70, 50);
             plainLabel(box, "Sticking out of the box", Qt::black)->setGeometry(10, 10, 160, 20);
         },
         1, "\"Sticking out of the box\" is cut: cut off by QWidget"},
        {"a brand label cut to its lines fails naming its text",
         [](QWidget* root) {
             auto* label = new BrandLabel("The rest of this sentence does not fit on one row",
                                          QuorrinBrand::systemFont(13), BrandColor::fixed(Qt::black), root);
             label->setGeometry(10, 10, 120, 20);
         },
         1, "BrandLabel \"The rest of this sentence does not fit on one row\" is cut: shows \"The rest"},
        {"a brand button whose title is cut fails",
         [](QWidget* root) {
             auto* button = new BrandButton("Open Accessibility Settings", root);
             QuorrinBrand::stylePrimaryButton(button, 30);
             button->setMinimumSize(0, 0); // a fixed width where the larger text no longer fits
             button->setGeometry(10, 10, 90, 30);
         },
         1, "BrandButton \"Open Accessibility Settings\" is cut: shows \"Open"},
        {"a dropdown too narrow for its title fails naming it",
         [](QWidget* root) {
             auto* dropdown = new BrandDropdown(root);
             dropdown->setItems({{"Every weekday morning", 1}}, 0);
             dropdown->setGeometry(10, 10, 90, 28);
         },
         1, "\"Every weekday morning\" is cut: shows \"Every"},
        {"readable white text over a dark gradient passes",
         [](QWidget* root) {
             auto* panel = new GradientPanel;
             panel->setParent(root);
             panel->setGeometry(0, 0, 240, 60);
             plainLabel(panel, "On the gradient", Qt::white)->move(20, 20);
         },
         0, "1 labels, 0 elided, lowest contrast 1"},
        {"a faint painted text a view lists fails",
         [](QWidget* root) {
             auto* view = new PaintingView("13%", QColor(120, 170, 160), QColor(110, 160, 150));
             view->setParent(root);
             view->setGeometry(0, 0, 120, 50);
         },
         1, "PaintingView \"13%\" is 1.1:1"},
        {"a disabled control's faded title is excused",
         [](QWidget* root) {
             auto* label = plainLabel(root, "Unavailable", QColor(225, 225, 225));
             label->setEnabled(false);
             label->move(10, 10);
         },
         0, "0 labels, 0 elided, lowest contrast none"},
        {"a label scrolled partly out of sight is not cut",
         [](QWidget* root) {
             auto* scroll = new QScrollArea(root);
             scroll->setGeometry(0, 0, 240, 60);
             scroll->setFrameShape(QFrame::NoFrame);
             auto* content = new QWidget;
             content->resize(220, 200);
             plainLabel(content, "Half scrolled away", Qt::black)->setGeometry(10, 40, 150, 20);
             scroll->setWidget(content);
             scroll->verticalScrollBar()->setValue(50);
         },
         0, "1 labels, 0 elided"},
        {"a scroll area that does not scroll across cuts a label across",
         [](QWidget* root) {
             auto* scroll = new QScrollArea(root);
             scroll->setGeometry(0, 0, 240, 60);
             scroll->setFrameShape(QFrame::NoFrame);
             scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             scroll->setWidgetResizable(true);
             auto* content = new QWidget;
             content->setMinimumSize(400, 60);
             plainLabel(content, "Running past the right edge", Qt::black)->setGeometry(200, 10, 190, 20);
             scroll->setWidget(content);
         },
         1, "\"Running past the right edge\" is cut: cut off by QScrollArea, which does not scroll there"},
        {"a carousel its owner moves across scrolls there without a bar",
         [](QWidget* root) {
             auto* scroll = new QScrollArea(root);
             scroll->setGeometry(0, 0, 240, 60);
             scroll->setFrameShape(QFrame::NoFrame);
             scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             auto* track = new QWidget;
             track->resize(480, 60);
             plainLabel(track, "The next card", Qt::black)->setGeometry(220, 10, 150, 20);
             scroll->setWidget(track);
         },
         0, "0 labels, 0 elided"},
        {"a label its parent hides more than half of is cut, not dropped",
         [](QWidget* root) {
             auto* box = new QWidget(root);
             box->setGeometry(0, 0, 50, 50);
             plainLabel(box, "Mostly hidden", Qt::black)->setGeometry(40, 10, 160, 20);
         },
         1, "\"Mostly hidden\" is cut: cut off by QWidget"},
        {"a painted text that runs past its view is cut",
         [](QWidget* root) {
             auto* view = new PaintingView("A painted text far too wide", Qt::black, Qt::white);
             view->setParent(root);
             view->setGeometry(0, 0, 100, 40);
             view->setTextWidth(200);
         },
         1, "PaintingView \"A painted text far too wide\" is cut: cut off by PaintingView"},
        {"a painted text that needs more than its room is cut",
         [](QWidget* root) {
             auto* view = new PaintingView("Day", Qt::black, Qt::white);
             view->setParent(root);
             view->setGeometry(0, 0, 200, 40);
             view->setRoom(QRectF(8, 8, 12, 24));
         },
         1, "PaintingView \"Day\" is cut: needs"},
        {"a faint text field value fails, its placeholder is not read",
         [](QWidget* root) {
             auto* field = new QLineEdit("ada@example.com", root);
             field->setGeometry(10, 10, 200, 30);
             QPalette p = field->palette();
             p.setColor(QPalette::Text, QColor(215, 215, 215));
             field->setPalette(p);
             auto* empty = new QLineEdit(root);
             empty->setPlaceholderText("Your name");
             empty->setGeometry(10, 10, 0, 0);
         },
         1, "QLineEdit \"ada@example.com\" is 1.4:1"},
        {"a text field too narrow for its value is cut",
         [](QWidget* root) {
             (new QLineEdit("a value far longer than its field", root))->setGeometry(10, 10, 80, 30);
         },
         1, "QLineEdit \"a value far longer than its field\" is cut: needs"},
        {"each line a text edit shows is read, in its own colour",
         [](QWidget* root) {
             auto* edit = new QTextEdit(root);
             edit->setGeometry(0, 0, 240, 60);
             edit->setFrameShape(QFrame::NoFrame);
             edit->setHtml("A readable first line<br><span style='color:#e0e0e0'>A faint second line</span>");
         },
         1, "QTextEdit \"A faint second line\" is 1.3:1"},
        {"a text edit that does not scroll down cuts the lines below it",
         [](QWidget* root) {
             auto* edit = new QPlainTextEdit(root);
             edit->setGeometry(0, 0, 240, 24);
             edit->setFrameShape(QFrame::NoFrame);
             edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             edit->setPlainText("The first line\nThe second line\nThe third line");
         },
         2,
         "QPlainTextEdit \"The second line\" is cut: cut off by QPlainTextEdit, which does not scroll there"},
        {"a delegate's painted rows are read where the list shows them",
         [](QWidget* root) {
             auto* list = new QListView(root);
             list->setGeometry(0, 0, 240, 60);
             list->setFrameShape(QFrame::NoFrame);
             auto* model = new QStringListModel({"Shown", "Faint", "Scrolled away"}, list);
             list->setModel(model);
             list->setItemDelegate(new ListingDelegate(list));
         },
         1, "QListView \"Faint\" is 1.2:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = card(c.fill);
        const QImage picture = root->grab().toImage();
        const GalleryCheckResult result = inspectGalleryPicture(root.get(), picture, "checks", "case");
        ASSERT_EQ(result.failures.size(), c.failures) << result.failures.join('\n').toStdString();
        const QString expected = QString::fromUtf8(c.message);
        if (c.failures > 0)
            EXPECT_TRUE(result.failures.first().contains(expected))
                << result.failures.first().toStdString() << "\nexpected: " << c.message;
        else
            EXPECT_TRUE(result.line.contains(expected))
                << result.line.toStdString() << "\nexpected: " << c.message;
        EXPECT_TRUE(result.line.startsWith("gallery check: checks/case: ")) << result.line.toStdString();
    }
}

TEST_F(GalleryCheckTest, AFailureNamesTheViewTheVariantTheTextAndTheFigure) {
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    switchTo(true);
    auto root =
        card([](QWidget* root) { plainLabel(root, "Hardly there", QColor(208, 208, 208))->move(10, 10); });
    const GalleryCheckResult result =
        inspectGalleryPicture(root.get(), root->grab().toImage(), "tiles", "card-dark");
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_TRUE(result.failures.first().startsWith(
        "gallery check: tiles/card-dark (dark, largest text): QLabel \"Hardly there\" is 1.5:1"))
        << result.failures.first().toStdString();
    EXPECT_EQ(result.line, "gallery check: tiles/card-dark: 1 labels, 0 elided, lowest contrast 1.5:1");
}

TEST_F(GalleryCheckTest, AFailureSaysContrastWhereIncreasedContrastIsInEffect) {
    using O = Config::A11yOverride;
    const struct Case {
        const char* name;
        bool dark;
        bool system;
        O override_;
        const char* variant;
    } cases[] = {
        {"the desktop asks for it", false, true, O::system, "(light, contrast)"},
        {"the application's override asks for it", false, false, O::alwaysOn, "(light, contrast)"},
        {"the override refuses what the desktop asks", false, true, O::alwaysOff, "(light)"},
        {"dark", true, true, O::system, "(dark, contrast)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetUiSettings();
        switchTo(c.dark);
        designAppearance().setIncreaseContrast(c.system);
        Config::shared().setIncreaseContrastOverride(c.override_);
        auto root = card(
            [](QWidget* root) { plainLabel(root, "Hardly there", QColor(250, 250, 250))->move(10, 10); });
        const GalleryCheckResult result =
            inspectGalleryPicture(root.get(), root->grab().toImage(), "settings", "page-contrast");
        ASSERT_EQ(result.failures.size(), 1);
        EXPECT_TRUE(
            result.failures.first().startsWith(QStringLiteral("gallery check: settings/page-contrast ") +
                                               QLatin1String(c.variant) + QStringLiteral(": ")))
            << result.failures.first().toStdString();
    }
}

TEST_F(GalleryCheckTest, AnExcuseLetsItsFaultPassAndLeavesTheOtherCounted) {
    auto root = card([](QWidget* root) {
        plainLabel(root, "Faded wordmark", QColor(230, 230, 230))->move(10, 5);
        plainLabel(root, "Ordinary", QColor(230, 230, 230))->move(10, 30);
    });
    const std::vector<GalleryExcuse> excuses = {
        {GalleryFault::faint, "check*", "case-?", "Faded *", false, "drawn faded on purpose", "QLabel"},
        {GalleryFault::faint, "elsewhere", {}, "Ordinary", false, "another area's"},
        {GalleryFault::faint, "checks", {}, "Ordinary", false, "another view's", "BrandLabel"},
    };
    const GalleryCheckResult result =
        inspectGalleryPicture(root.get(), root->grab().toImage(), "checks", "case-1", excuses);
    ASSERT_EQ(result.failures.size(), 1) << result.failures.join('\n').toStdString();
    EXPECT_TRUE(result.failures.first().contains("\"Ordinary\" is 1.2:1"));
    EXPECT_EQ(result.labels, 1);
}

TEST_F(GalleryCheckTest, TextsOfAPictureThatIsNotAWidgetsAreMeasuredWhereTheyStand) {
    QImage picture(200, 60, QImage::Format_ARGB32);
    picture.fill(QColor(20, 20, 30));
    QPainter p(&picture);
    p.setFont(QuorrinBrand::systemFont(14, 600));
    p.setPen(QColor(235, 235, 240));
    p.drawText(QRect(10, 5, 180, 20), Qt::AlignLeft, "Bright");
    p.setPen(QColor(45, 45, 55));
    p.drawText(QRect(10, 32, 180, 20), Qt::AlignLeft, "Dim");
    p.setPen(QColor(235, 235, 240));
    p.drawText(QRect(150, 32, 100, 20), Qt::AlignLeft, "Past the edge");
    p.end();
    const GalleryCheckResult result =
        inspectGalleryTexts({{"Bright", {}, QRectF(10, 5, 180, 20), QColor(235, 235, 240)},
                             {"Dim", {}, QRectF(10, 32, 180, 20), QColor(45, 45, 55)},
                             {"Past the edge", {}, QRectF(150, 32, 100, 20), QColor(235, 235, 240)}},
                            picture, "share", "day");
    ASSERT_EQ(result.failures.size(), 2) << result.failures.join('\n').toStdString();
    EXPECT_TRUE(result.failures[0].contains("\"Dim\" is 1.3:1")) << result.failures[0].toStdString();
    EXPECT_TRUE(result.failures[1].contains("\"Past the edge\" is cut: runs past the picture"))
        << result.failures[1].toStdString();
}

class GalleryWriterTest : public DesignTest {};

TEST_F(GalleryWriterTest, BuildsTheViewOncePerVariantInItsLookAndResetsTheSettingsAfterwards) {
    struct Look {
        bool dark;
        Config::TextScaleOverride scale;
        bool contrast;
        bool operator==(const Look&) const = default;
    };
    using S = Config::TextScaleOverride;
    const struct Case {
        const char* name;
        const char* picture;
        std::vector<GalleryVariant> variants;
        std::vector<Look> looks;
        std::vector<const char*> files;
    } cases[] = {
        {"every view",
         "writer-every-view",
         galleryVariants(),
         {{false, S::default_, false},
          {true, S::default_, false},
          {false, S::largest, false},
          {false, S::default_, true}},
         {"light", "dark", "largest", "contrast"}},
        {"a view whose contrast look differs in dark",
         "writer-dark-contrast",
         galleryVariantsWithDarkContrast(),
         {{false, S::default_, false},
          {true, S::default_, false},
          {false, S::largest, false},
          {false, S::default_, true},
          {true, S::default_, true}},
         {"light", "dark", "largest", "contrast", "contrast-dark"}},
    };
    // Its pictures go to a folder of this test's own, not among the views'.
    const QByteArray build = qgetenv("PONDREL_BUILD_DIR");
    const QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    qputenv("PONDREL_BUILD_DIR", scratch.path().toLocal8Bit());
    const QDir folder(scratch.filePath(QStringLiteral("ui-gallery/checks")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : c.files)
            QFile::remove(folder.filePath(
                QStringLiteral("%1-%2.png").arg(QLatin1String(c.picture), QLatin1String(suffix))));
        std::vector<Look> seen;
        saveGalleryVariants(
            [&seen] {
                seen.push_back(
                    {AppAppearance::applicationAppearance().dark, Config::shared().textScaleOverride(),
                     Config::effectiveSetting(Config::shared().increaseContrastOverride(),
                                              AppAppearance::applicationAppearance().highContrast)});
                auto frame = std::make_unique<QWidget>();
                setAdaptiveColors(frame.get(), QuorrinBrand::surface(), std::nullopt);
                auto* label = new BrandLabel(QStringLiteral("Plain words"), QuorrinBrand::systemFont(13),
                                             QuorrinBrand::textOnLight(), frame.get());
                label->move(10, 10);
                frame->resize(200, 40);
                return frame;
            },
            "checks", c.picture, c.variants);
        EXPECT_TRUE(seen == c.looks);
        for (const char* suffix : c.files)
            EXPECT_TRUE(folder.exists(
                QStringLiteral("%1-%2.png").arg(QLatin1String(c.picture), QLatin1String(suffix))))
                << suffix;
        EXPECT_FALSE(AppAppearance::applicationAppearance().dark);
        EXPECT_FALSE(AppAppearance::applicationAppearance().highContrast);
        EXPECT_EQ(Config::shared().textScaleOverride(), S::default_);
    }
    qputenv("PONDREL_BUILD_DIR", build);
}

TEST_F(GalleryWriterTest, APictureNameIsWrittenOnceARun) {
    const QByteArray build = qgetenv("PONDREL_BUILD_DIR");
    const QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    qputenv("PONDREL_BUILD_DIR", scratch.path().toLocal8Bit());
    const QString first = galleryPicturePath("checks", "once");
    EXPECT_EQ(first, scratch.filePath("ui-gallery/checks/once.png"));
    EXPECT_TRUE(QDir(scratch.filePath("ui-gallery/checks")).exists());
    EXPECT_NONFATAL_FAILURE(galleryPicturePath("checks", "once"),
                            "gallery: checks/once is written twice; each picture needs a name of its own");
    EXPECT_NE(galleryPicturePath("checks", "once-more"), first);
    qputenv("PONDREL_BUILD_DIR", build);
}

TEST(GalleryContrast, FollowsTheWcagRatio) {
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x88, 0x99), QColor(0x77, 0x88, 0x99)), 1, 1e-9);
}

} // namespace
