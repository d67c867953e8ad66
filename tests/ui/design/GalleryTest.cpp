#include "DesignTestSupport.h"

#include "ui/design/AILabelPill.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/GradientShimmerView.h"
#include "ui/design/InsetLineEdit.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QGridLayout>
#include <QLabel>

namespace {

using namespace QuorrinBrand;

// Every control on one panel, for people to look at; nothing is asserted but that it paints.
std::unique_ptr<QWidget> buildGallery() {
    auto panel = std::make_unique<QWidget>();
    setAdaptiveColors(panel.get(), gray50(), std::nullopt);
    auto* grid = new QGridLayout(panel.get());
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(16);

    auto* primary = new BrandButton(QStringLiteral("Continue →"));
    stylePrimaryButton(primary, 36);
    auto* secondary = new BrandButton(QStringLiteral("Not now"));
    styleSecondaryButton(secondary, 36);
    auto* danger = new BrandButton(QStringLiteral("Delete all history"));
    styleDangerButton(danger, 36);
    auto* ghost = new BrandButton(QStringLiteral("Learn more"));
    styleGhostButton(ghost, textMuted());
    auto* back = new BrandButton;
    styleArrowButton(back, QStringLiteral("‹"), false);
    auto* forward = new BrandButton;
    styleArrowButton(forward, QStringLiteral("›"), true);
    auto* google = new BrandButton;
    styleGoogleButton(google, 40);
    grid->addWidget(primary, 0, 0);
    grid->addWidget(secondary, 0, 1);
    grid->addWidget(danger, 0, 2);
    grid->addWidget(ghost, 1, 0);
    grid->addWidget(back, 1, 1, Qt::AlignLeft);
    grid->addWidget(forward, 1, 1, Qt::AlignRight);
    grid->addWidget(google, 1, 2);

    auto* card = new QWidget;
    card->setMinimumSize(220, 90);
    styleCard(card, 12);
    auto* cardLayout = new QVBoxLayout(card);
    auto* title = new QLabel(QStringLiteral("Today's recap"));
    title->setFont(systemFont(scaled(15), 600));
    setAdaptiveTextColor(title, textOnLight());
    auto* body = new QLabel(QStringLiteral("Three prompts scored ⋯"));
    body->setFont(systemFont(scaled(13)));
    setAdaptiveTextColor(body, textMuted());
    cardLayout->addWidget(title);
    cardLayout->addWidget(body);
    cardLayout->addWidget(new AILabelPill, 0, Qt::AlignLeft);
    grid->addWidget(card, 2, 0, 1, 2);

    auto* dropdown = new BrandDropdown;
    dropdown->setItems({{QStringLiteral("Every weekday"), 1}, {QStringLiteral("Fridays"), 2}}, 0);
    dropdown->setMinimumWidth(180);
    grid->addWidget(dropdown, 2, 2);
    auto* segmented =
        new BrandSegmented({QStringLiteral("Socratic"), QStringLiteral("Direct"), QStringLiteral("Minimal")});
    segmented->setMinimumWidth(300);
    grid->addWidget(segmented, 3, 0, 1, 2);
    auto* row = new QHBoxLayout;
    auto* off = new BrandSwitch;
    auto* on = new BrandSwitch;
    on->setOn(true);
    on->animation()->setCurrentTime(140);
    row->addWidget(off);
    row->addWidget(on);
    row->addStretch();
    grid->addLayout(row, 3, 2);
    auto* field = new InsetLineEdit;
    field->setPlaceholderText(QStringLiteral("you@example.com"));
    field->setMinimumHeight(32);
    setAdaptiveColors(field, surface(), gray300());
    Layer::ensure(field)->setBorderWidth(1);
    Layer::ensure(field)->setCornerRadius(8);
    grid->addWidget(field, 4, 0, 1, 2);
    auto* shimmer = new GradientShimmerView;
    shimmer->setMinimumSize(160, 60);
    grid->addWidget(shimmer, 4, 2);
    panel->resize(panel->sizeHint().expandedTo(QSize(760, 420)));
    return panel;
}

class Gallery : public DesignTest {};

TEST_F(Gallery, EveryControlInLightDarkLargestTextAndContrast) {
    for (const GalleryVariant& v : galleryVariantsWithDarkContrast()) {
        SCOPED_TRACE(v.suffix);
        applyGalleryVariant(v);
        Config::shared().setReduceMotionOverride(Config::A11yOverride::alwaysOn);
        auto panel = buildGallery();
        panel->show();
        settle();
        const QImage image = grabImage(panel.get());
        EXPECT_FALSE(image.isNull());
        saveGallery(panel.get(), QStringLiteral("gallery-%1").arg(QLatin1String(v.suffix)));
    }
}

} // namespace
