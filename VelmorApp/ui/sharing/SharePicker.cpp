#include "ui/sharing/SharePicker.h"

#include "Platform/foundation/Localization.h"
#include "Platform/foundation/ReplacingFile.h"
#include "Platform/workspace/Workspace.h"
#include "core/Logger.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QStandardPaths>

namespace {

std::optional<QString> askWithDialog(const QString& proposedPath) {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("PNG (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.setDirectory(QFileInfo(proposedPath).absolutePath());
    dialog.selectFile(QFileInfo(proposedPath).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

QString defaultPicturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures;
    return QDir::homePath();
}

} // namespace

SharePicker::SharePicker(ShareItem item) : SharePicker(std::move(item), Dependencies{}) {}

SharePicker::SharePicker(ShareItem item, Dependencies dependencies, QWidget* parent)
    : QMenu(parent), item_(std::move(item)), deps_(std::move(dependencies)) {
    if (!deps_.workspace)
        deps_.workspace = Workspace::current();
    if (!deps_.chooseSavePath)
        deps_.chooseSavePath = askWithDialog;
    if (!deps_.alert)
        deps_.alert = presentModalShareAlert;
    if (deps_.picturesFolder.isEmpty())
        deps_.picturesFolder = defaultPicturesFolder();
    setObjectName(QStringLiteral("SharePicker"));

    if (item_.isCaption()) {
        copyText_ =
            addAction(L10n::text("share.picker.copyText", "Copy Text", "Share menu: copy the caption"), this,
                      &SharePicker::copyText);
        if (item_.link)
            copyLink_ = addAction(
                L10n::text("share.picker.copyLink", "Copy Link", "Share menu: copy the share page's link"),
                this, &SharePicker::copyLink);
        email_ = addAction(
            L10n::text("share.picker.email", "Email\u2026", "Share menu: a new e-mail with the caption"),
            this, &SharePicker::email);
        return;
    }
    // Read now: the share removes its file a minute after the menu opened, dialog or not.
    QFile file(item_.imagePath);
    if (file.open(QIODevice::ReadOnly))
        imageBytes_ = file.readAll();
    image_.loadFromData(imageBytes_, "PNG");
    copyImage_ = addAction(L10n::text("share.picker.copyImage", "Copy Image", "Share menu: copy the picture"),
                           this, &SharePicker::copyImage);
    saveImage_ = addAction(
        L10n::text("share.picker.saveImage", "Save Image\u2026", "Share menu: save the picture to a file"),
        this, &SharePicker::saveImage);
    copyImage_->setEnabled(!image_.isNull());
    saveImage_->setEnabled(!imageBytes_.isEmpty());
}

SharePicker::~SharePicker() = default;

QUrl SharePicker::mailtoURL(const QString& caption) {
    // Everything but the unreserved characters encoded, so "&", "?" and "#" stay in the body.
    return QUrl(QStringLiteral("mailto:?body=") + QString::fromLatin1(QUrl::toPercentEncoding(caption)),
                QUrl::StrictMode);
}

QPoint SharePicker::placement(const QRect& anchor, const QSize& menuSize, const QRect& available) {
    QPoint at(anchor.left(), anchor.bottom() + 1);
    if (available.isValid() && at.y() + menuSize.height() > available.bottom() + 1 &&
        anchor.top() - menuSize.height() >= available.top())
        at.setY(anchor.top() - menuSize.height());
    if (available.isValid()) {
        at.setX(std::min(at.x(), available.right() + 1 - menuSize.width()));
        at.setX(std::max(at.x(), available.left()));
    }
    return at;
}

void SharePicker::popupAt(const ShareAnchor& anchor) {
    QScreen* screen = QGuiApplication::screenAt(anchor.global.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    popup(placement(anchor.global, sizeHint(), available));
}

void SharePicker::copyText() {
    if (item_.caption)
        QGuiApplication::clipboard()->setText(*item_.caption);
}

void SharePicker::copyLink() {
    if (item_.link)
        QGuiApplication::clipboard()->setText(item_.link->toString(QUrl::FullyEncoded));
}

void SharePicker::email() {
    if (!item_.caption)
        return;
    if (!deps_.workspace->open(mailtoURL(*item_.caption)))
        Logger::log(QStringLiteral("share-picker: no mail program took the caption"));
}

void SharePicker::copyImage() {
    if (image_.isNull())
        return;
    auto* mime = new QMimeData;
    mime->setImageData(image_);
    mime->setData(QStringLiteral("image/png"), imageBytes_);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void SharePicker::saveImage() {
    if (imageBytes_.isEmpty())
        return;
    const QString proposed = QDir(deps_.picturesFolder).filePath(QFileInfo(item_.imagePath).fileName());
    const std::optional<QString> chosen = deps_.chooseSavePath(proposed);
    if (!chosen || chosen->isEmpty())
        return;
    const QFileInfo target(*chosen);
    ReplacingFile out(target.absolutePath(), target.fileName());
    const bool saved =
        out.isOpen() && out.write(imageBytes_.constData(), std::size_t(imageBytes_.size())) && out.commit();
    if (saved)
        return;
    const QString why = out.errorString();
    out.abandon();
    Logger::log(QStringLiteral("share-picker: save failed: ") + why);
    deps_.alert({L10n::text("share.picker.saveFailed.title", "Couldn't save the image",
                            "Alert title when saving a shared picture fails"),
                 why, true});
}
