#pragma once

#include <QRect>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What one share hands the share menu: exactly one item, the caption when there is one (with the
// link it ends in, for "Copy Link"), else the image file.
struct ShareItem {
    std::optional<QString> caption;
    std::optional<QUrl> link; // read only with a caption
    QString imagePath;        // read only without one

    static ShareItem of(const std::optional<QString>& caption, const std::optional<QUrl>& link,
                        const QString& imagePath) {
        if (caption)
            return {caption, link, {}};
        return {std::nullopt, std::nullopt, imagePath};
    }
    bool isCaption() const { return caption.has_value(); }
};

// Where the menu opens: below the rectangle (global coordinates), above it when there is no room.
struct ShareAnchor {
    QRect global;
};

// A modal message of a share (an empty share, a failed image, a failed save).
struct ShareAlert {
    QString title;
    QString text;
    bool warning = true;
    bool operator==(const ShareAlert&) const = default;
};
using ShareAlertPresenter = std::function<void(const ShareAlert& alert)>;
// The application's presenter: a modal message box with one "OK" button.
void presentModalShareAlert(const ShareAlert& alert);

// Opens the share menu for one item; the flows never post anything themselves through it. Main
// thread. Tests record what would open.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void present(const ShareItem& item, const ShareAnchor& anchor) = 0;
};
