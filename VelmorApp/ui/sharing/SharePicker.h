#pragma once

#include "ui/sharing/ShareSheet.h"

#include <QByteArray>
#include <QImage>
#include <QMenu>

#include <memory>

class QAction;
class Workspace;

// The share menu of one item. A caption: "Copy Text", "Copy Link" (when it has a link) and "Email…"
// (a mailto address with the caption as its body, through the workspace). An image: "Copy Image" and
// "Save Image…" (the pictures folder and the file's own name proposed; written whole or not at all).
// The image is read when the menu is made, so a save after the share has removed its file still
// writes the picture that was shared. Nothing here posts anywhere. Main thread.
class SharePicker final : public QMenu {
    Q_OBJECT
public:
    struct Dependencies {
        std::shared_ptr<Workspace> workspace; // Workspace::current()
        // The save dialog: the chosen path, none when cancelled. Default: a file dialog.
        std::function<std::optional<QString>(const QString& proposedPath)> chooseSavePath;
        ShareAlertPresenter alert; // default: a message box
        QString picturesFolder;    // default: the desktop's pictures folder, else home
    };

    explicit SharePicker(ShareItem item);
    SharePicker(ShareItem item, Dependencies dependencies, QWidget* parent = nullptr);
    ~SharePicker() override;

    const ShareItem& item() const { return item_; }
    QAction* copyTextAction() const { return copyText_; }
    QAction* copyLinkAction() const { return copyLink_; }
    QAction* emailAction() const { return email_; }
    QAction* copyImageAction() const { return copyImage_; }
    QAction* saveImageAction() const { return saveImage_; }

    // The mailto address "Email…" opens for a caption.
    static QUrl mailtoURL(const QString& caption);
    // The menu's place for an anchor: below it, above it when the menu does not fit below on the
    // anchor's screen `available`.
    static QPoint placement(const QRect& anchor, const QSize& menuSize, const QRect& available);

    // Opens the menu at the anchor (not blocking).
    void popupAt(const ShareAnchor& anchor);

    // The actions' work, also for tests.
    void copyText();
    void copyLink();
    void email();
    void copyImage();
    void saveImage();

private:
    ShareItem item_;
    Dependencies deps_;
    QByteArray imageBytes_;
    QImage image_;
    QAction* copyText_ = nullptr;
    QAction* copyLink_ = nullptr;
    QAction* email_ = nullptr;
    QAction* copyImage_ = nullptr;
    QAction* saveImage_ = nullptr;
};
