#include "FirstFiveRewritesCard.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "core/Analytics.h"
#include "core/Config.h"
#include "core/DayKeys.h"
#include "mentor/FirstFiveRewrites.h"
#include "store/Database.h"

#include "Platform/foundation/UserDefaults.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <mutex>

namespace {

using namespace QuorrinBrand;

QAccessibleInterface* cardFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("FirstFiveRewritesCard") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    return nullptr;
}

} // namespace

FirstFiveRewritesCard::FirstFiveRewritesCard(QWidget* parent)
    : FirstFiveRewritesCard(Dependencies{}, parent) {}

FirstFiveRewritesCard::FirstFiveRewritesCard(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), deps_(std::move(dependencies)) {
    if (!deps_.store)
        deps_.store = &Database::shared();
    if (!deps_.defaults)
        deps_.defaults = &UserDefaults::standard();
    if (!deps_.analytics)
        deps_.analytics = &Analytics::shared();
    if (!deps_.config)
        deps_.config = &Config::shared();
    if (!deps_.today)
        deps_.today = [] { return Analyzer::todayISODate(); };
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(cardFactory); });
    build();
}

void FirstFiveRewritesCard::build() {
    Layer* layer = Layer::ensure(this);
    layer->setCornerRadius(8);
    layer->setBorderWidth(1);
    setAdaptiveColors(this, gray50(), gray100());

    eyebrow_ =
        new BrandLabel(QStringLiteral("YOUR FIRST 5 REWRITES"), systemFont(scaled(11), 500), gray500());
    eyebrow_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* dotRow = new QWidget;
    auto* dotLayout = new QHBoxLayout(dotRow);
    dotLayout->setContentsMargins(0, 0, 0, 0);
    dotLayout->setSpacing(6);
    for (int i = 0; i < dotCount; ++i) {
        auto* dot = new QWidget;
        dot->setFixedSize(10, 10);
        Layer::ensure(dot)->setCornerRadius(5);
        dotLayout->addWidget(dot);
        dots_.append(dot);
    }
    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(8);
    headerLayout->addWidget(eyebrow_, 0, Qt::AlignVCenter);
    headerLayout->addStretch(1);
    headerLayout->addWidget(dotRow, 0, Qt::AlignVCenter);

    line_ = new BrandLabel(QString(), systemFont(scaled(13)), textOnLight());
    line_->setWordWrap(true);
    line_->setMaximumLines(2);
    line_->setPreferredMaxLayoutWidth(296);

    // The header spans the body; the line wraps at its own width.
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(12, 10, 12, 10);
    body->setSpacing(6);
    body->addWidget(header);
    body->addWidget(line_, 0, Qt::AlignLeft);
}

bool FirstFiveRewritesCard::render() {
    UserDefaults& defaults = *deps_.defaults;
    if (FirstFiveRewrites::isDone(defaults))
        return false;
    const int progress = deps_.store->countRewriteEventsTotal() + 1; // the onboarding rewrite
    filled_ = std::min(progress, FirstFiveRewrites::goal);
    // Fixed colours of this moment's appearance; the next render brings them up to date.
    const EffectiveAppearance appearance = AppAppearance::effectiveAppearance(this);
    for (int i = 0; i < dots_.size(); ++i)
        Layer::ensure(dots_[i])->setBackgroundColor(
            (i < filled_ ? primary() : gray200()).resolve(appearance));
    const QString text = FirstFiveRewrites::line(filled_, FirstFiveRewrites::mentorChord(*deps_.config));
    line_->setText(text, systemFont(scaled(13)), textOnLight());
    setAccessibleName(QStringLiteral("Your first 5 rewrites. ") + text);
    FirstFiveRewrites::reportShownIfNew(filled_, defaults, *deps_.analytics);
    if (progress >= FirstFiveRewrites::goal)
        FirstFiveRewrites::noteCloseoutShown(deps_.today(), defaults);
    return true;
}
