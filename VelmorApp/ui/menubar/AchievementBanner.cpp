#include "AchievementBanner.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "core/Logger.h"
#include "recaps/MilestonePillCopy.h"

#include "Platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using namespace QuorrinBrand;

const BrandColor& white() {
    static const BrandColor color = BrandColor::fixed(Qt::white);
    return color;
}

} // namespace

double AchievementBanner::kickerSize() {
    return scaled(11);
}

double AchievementBanner::verdictSize() {
    return scaled(13);
}

AchievementBanner::AchievementBanner(MilestoneStore& store, std::shared_ptr<Appearance> appearance,
                                     QWidget* parent)
    : QWidget(parent), store_(store) {
    if (!appearance)
        appearance = Appearance::shared();
    Layer::ensure(this)->setCornerRadius(8);
    setAdaptiveColors(this, darkAccent(), std::nullopt);

    kickerLabel_ = new BrandLabel(QString(), systemFont(kickerSize(), 500), primary());
    kickerLabel_->setMaximumLines(1);
    verdictLabel_ = new BrandLabel(QString(), systemFont(verdictSize(), 600), white());
    verdictLabel_->setMaximumLines(1);
    // A long verdict gives way (cut at its tail) rather than pushing the buttons out.
    for (BrandLabel* label : {kickerLabel_, verdictLabel_})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto* labels = new QWidget;
    auto* labelStack = new QVBoxLayout(labels);
    labelStack->setContentsMargins(0, 0, 0, 0);
    labelStack->setSpacing(2);
    labelStack->addWidget(kickerLabel_);
    labelStack->addWidget(verdictLabel_);
    labels->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    shareButton_ = new BrandButton(QStringLiteral("Share"));
    styleGhostButton(shareButton_, white());
    shareButton_->setAccessibleName(QStringLiteral("Share milestone"));
    shareButton_->setCursor(Qt::PointingHandCursor);
    connect(shareButton_, &BrandButton::clicked, this, &AchievementBanner::shareTapped);

    // Half-transparent white, or opaque for someone who asked the desktop to reduce transparency.
    const bool opaque = appearance && appearance->reduceTransparency();
    QColor cross(Qt::white);
    cross.setAlphaF(opaque ? 1.0 : 0.5);
    closeButton_ = new BrandButton;
    closeButton_->setBrandedTitle(
        BrandButton::Title{QStringLiteral("\u00D7"), systemFont(16), BrandColor::fixed(cross), {}});
    closeButton_->setContentTint(BrandColor::fixed(cross));
    closeButton_->setFixedSize(22, 22);
    closeButton_->setAccessibleName(QStringLiteral("Dismiss milestone"));
    closeButton_->setCursor(Qt::PointingHandCursor);
    connect(closeButton_, &BrandButton::clicked, this, &AchievementBanner::closeTapped);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(8);
    row->addWidget(labels, 1, Qt::AlignVCenter);
    row->addWidget(shareButton_, 0, Qt::AlignVCenter);
    row->addWidget(closeButton_, 0, Qt::AlignVCenter);
}

void AchievementBanner::refreshFromStore() {
    const QList<PendingMilestone> pending = store_.pending();
    if (pending.isEmpty()) {
        currentMilestone_.reset();
        hide();
        return;
    }
    const PendingMilestone& first = pending.first();
    const MilestonePillCopy::Strings strings = MilestonePillCopy::copy(first.kind);
    kickerLabel_->setText(strings.kicker, systemFont(kickerSize(), 500), primary());
    verdictLabel_->setText(strings.verdict, systemFont(verdictSize(), 600), white());
    currentMilestone_ = first;
    show();
}

void AchievementBanner::shareTapped() {
    if (currentMilestone_ && onShareRequested)
        onShareRequested(*currentMilestone_, shareButton_);
}

void AchievementBanner::closeTapped() {
    if (!currentMilestone_)
        return;
    const QString id = currentMilestone_->id;
    store_.markHandled(id);
    Logger::log(QStringLiteral("AchievementBanner: dismissed ") + id);
    refreshFromStore();
}
