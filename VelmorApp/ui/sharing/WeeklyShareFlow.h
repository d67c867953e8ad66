#pragma once

#include "recaps/WeeklyRecapComputer.h"
#include "ui/sharing/ShareServices.h"

#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class BrandButton;
class WeeklyRecapScrollView;

// "Share your week →": the shown week's public summary and preview card go to the share service
// (before anything is drawn, so a pasted link always leads to a page), the week's image is drawn on
// a worker, and the caption with the week's link opens in the share menu under the tray item (at
// the button without one). Nothing is kept between presses. Main thread.
class WeeklyShareFlow {
public:
    struct Dependencies {
        ShareServices sharing;
        // The tray item's place (global); none: the menu opens at the pressed button.
        std::function<std::optional<QRect>()> menuBarAnchor;
        std::function<void()> activateApplication;
    };

    explicit WeeklyShareFlow(Dependencies dependencies);

    // The page's share action.
    void shareTapped(WeeklyRecapScrollView& page, BrandButton& button);

    // "WEEK OF MAR 3 – 9", "WEEK OF MAR 31 – APR 6"; the two keys unchanged when one does not parse.
    static QString rangeLabelFromRecap(const WeeklyRecap& recap);

    // Shows the menu for the drawn week (the caption; the image when there is none) and removes the
    // image a minute later.
    static void presentWeeklyShareSheet(const Dependencies& deps, const QString& artifact,
                                        const std::optional<QString>& caption,
                                        const std::optional<QUrl>& landingURL, const QRect& fallbackAnchor);

private:
    Dependencies deps_;
};
