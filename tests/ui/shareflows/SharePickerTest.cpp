#include "ui/sharing/SharePicker.h"

#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "support/TempRoot.h"
#include "support/UiTestSupport.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

class SharePickerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        QImage picture(120, 150, QImage::Format_ARGB32);
        picture.fill(QColor(97, 130, 247));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        imagePath = folder.filePath("quorrin-wall-abcd1234.png");
        QFile file(imagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }

    SharePicker::Dependencies dependencies() {
        SharePicker::Dependencies d;
        d.workspace = workspace;
        d.chooseSavePath = [this](const QString& proposed) -> std::optional<QString> {
            proposals.append(proposed);
            return answer;
        };
        d.alert = [this](const ShareAlert& alert) { alerts.push_back(alert); };
        d.picturesFolder = pictures.path();
        return d;
    }
    static QStringList titles(const QMenu& menu) {
        QStringList out;
        for (const QAction* action : menu.actions())
            out << action->text();
        return out;
    }

    TempRoot root;
    QTemporaryDir folder;
    QTemporaryDir pictures;
    QByteArray png;
    QString imagePath;
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    QStringList proposals;
    std::optional<QString> answer;
    std::vector<ShareAlert> alerts;
};

TEST_F(SharePickerTest, OffersWhatItsOneItemAllows) {
    const QUrl link("https://share.example.org/s/0123456789abcd-20250314");
    struct Case {
        const char* name;
        ShareItem item;
        QStringList entries;
    };
    const std::vector<Case> cases = {
        {"caption with a link",
         ShareItem::of(QStringLiteral("Balanced today. ") + link.toString(), link, imagePath),
         {"Copy Text", "Copy Link", "Email\u2026"}},
        {"caption without a link",
         ShareItem::of(QStringLiteral("Balanced today."), std::nullopt, imagePath),
         {"Copy Text", "Email\u2026"}},
        {"no caption: the image",
         ShareItem::of(std::nullopt, link, imagePath),
         {"Copy Image", "Save Image\u2026"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharePicker picker(c.item, dependencies());
        EXPECT_EQ(titles(picker), c.entries);
    }
    SharePicker gone(ShareItem::of(std::nullopt, std::nullopt, folder.filePath("missing.png")),
                     dependencies());
    EXPECT_FALSE(gone.copyImageAction()->isEnabled()) << "nothing to copy once the file is gone";
    EXPECT_FALSE(gone.saveImageAction()->isEnabled());
}

TEST_F(SharePickerTest, CopiesTheCaptionTheLinkAloneAndThePicture) {
    const QUrl link("https://share.example.org/s/0123456789abcd-20250314");
    const QString caption = QStringLiteral("Breadth-first today. ") + link.toString();
    SharePicker text(ShareItem::of(caption, link, imagePath), dependencies());
    text.copyTextAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), caption);
    text.copyLinkAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link.toString());

    SharePicker image(ShareItem::of(std::nullopt, std::nullopt, imagePath), dependencies());
    image.copyImageAction()->trigger();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasImage());
    EXPECT_EQ(mime->data("image/png"), png);
    const QImage copied = qvariant_cast<QImage>(mime->imageData());
    EXPECT_EQ(copied.size(), QSize(120, 150));
    EXPECT_EQ(copied.pixelColor(60, 75), QColor(97, 130, 247));
}

TEST_F(SharePickerTest, EmailOpensAMailtoWhoseBodyDecodesToTheCaption) {
    const QString caption =
        QStringLiteral("Q&A day? 100% #breadth \u2192 caf\u00E9\nhttps://s.example/s/a-b?x=1&y=2");
    SharePicker picker(ShareItem::of(caption, std::nullopt, {}), dependencies());
    picker.emailAction()->trigger();
    ASSERT_EQ(workspace->openedURLs().size(), 1u);
    const QUrl opened = workspace->openedURLs().front();
    EXPECT_EQ(opened.scheme(), "mailto");
    EXPECT_TRUE(opened.path().isEmpty()) << "no recipient";
    const QString query = opened.query(QUrl::FullyEncoded);
    ASSERT_TRUE(query.startsWith("body="));
    EXPECT_EQ(QUrl::fromPercentEncoding(query.mid(5).toUtf8()), caption);
    EXPECT_FALSE(query.mid(5).contains('&')) << "the caption's & must not end the body";
}

TEST_F(SharePickerTest, SavingAfterTheShareRemovedItsFileWritesThePictureThatWasShared) {
    SharePicker picker(ShareItem::of(std::nullopt, std::nullopt, imagePath), dependencies());
    ASSERT_TRUE(QFile::remove(imagePath)) << "the share's own removal, a minute after the menu opened";
    answer = pictures.filePath("my wall.png");
    picker.saveImageAction()->trigger();
    EXPECT_EQ(proposals, QStringList{pictures.filePath("quorrin-wall-abcd1234.png")})
        << "the pictures folder and the file's own name";
    QFile saved(*answer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), png);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(QDir(pictures.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"my wall.png"})
        << "no temporary file left beside it";
}

TEST_F(SharePickerTest, AFailedSaveSaysWhyAndWritesNothingWhileACancelDoesNothing) {
    SharePicker picker(ShareItem::of(std::nullopt, std::nullopt, imagePath), dependencies());
    answer = std::nullopt;
    picker.saveImage();
    EXPECT_TRUE(alerts.empty());

    answer = pictures.filePath("no such folder/wall.png");
    picker.saveImage();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Couldn't save the image");
    EXPECT_FALSE(alerts[0].text.isEmpty()) << "and why";
    EXPECT_FALSE(QFile::exists(*answer));
}

TEST_F(SharePickerTest, OpensBelowItsAnchorAndAboveItWhenThereIsNoRoom) {
    const QRect available(0, 0, 1920, 1080);
    const QSize menu(180, 90);
    EXPECT_EQ(SharePicker::placement(QRect(1000, 0, 24, 24), menu, available), QPoint(1000, 24));
    EXPECT_EQ(SharePicker::placement(QRect(1000, 1056, 24, 24), menu, available), QPoint(1000, 966))
        << "a tray at the bottom: above it";
    EXPECT_EQ(SharePicker::placement(QRect(1900, 0, 24, 24), menu, available), QPoint(1740, 24))
        << "kept on the screen";
}

TEST_F(SharePickerTest, Gallery) {
    const QUrl link("https://share.example.org/s/0123456789abcd-20250314");
    const std::vector<std::pair<QString, ShareItem>> items = {
        {"caption", ShareItem::of(QStringLiteral("Balanced today. ") + link.toString(), link, imagePath)},
        {"image", ShareItem::of(std::nullopt, std::nullopt, imagePath)},
    };
    for (const GalleryVariant& v : {galleryLight, galleryDark, galleryContrast}) {
        applyGalleryVariant(v);
        for (const auto& [name, item] : items) {
            SharePicker picker(item, dependencies());
            picker.popup(QPoint(100, 100));
            settle();
            ASSERT_TRUE(picker.isVisible());
            saveGallery(&picker, "share-picker", "menu-" + name + "-" + v.suffix);
            picker.close();
        }
    }
}

} // namespace
