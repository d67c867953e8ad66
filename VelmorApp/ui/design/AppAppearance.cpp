#include "AppAppearance.h"

#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "Platform/appearance/Appearance.h"
#include "Platform/foundation/MainThread.h"

#include <QApplication>
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace {

class AdaptiveColorBox;

// By widget, without property lookups (a reapply touches every registered widget).
QHash<const QWidget*, AdaptiveColorBox*>& boxes() {
    // Never destroyed: widgets may outlive static destruction's order.
    static auto* map = new QHash<const QWidget*, AdaptiveColorBox*>;
    return *map;
}
QHash<const QWidget*, EffectiveAppearance>& fixedAppearances() {
    // Never destroyed: widgets may outlive static destruction's order.
    static auto* map = new QHash<const QWidget*, EffectiveAppearance>;
    return *map;
}

// What a widget remembers of its adaptive colours; a child of the widget, so it lives exactly as
// long as the widget does.
class AdaptiveColorBox final : public QObject {
public:
    explicit AdaptiveColorBox(QWidget* owner) : QObject(owner), owner_(owner) { boxes().insert(owner, this); }
    ~AdaptiveColorBox() override { boxes().remove(owner_); }
    const QWidget* owner_;
    std::optional<BrandColor> background;
    std::optional<BrandColor> border;
    std::optional<BrandColor> text;
};

// Weak: a released widget drops out by itself and is never touched.
std::vector<QPointer<QWidget>>& registry() {
    static std::vector<QPointer<QWidget>> widgets;
    return widgets;
}

bool observing = false;
int passes = 0;

AdaptiveColorBox* boxOf(const QWidget* widget) {
    return boxes().value(widget);
}

AdaptiveColorBox* ensureBox(QWidget* widget) {
    if (AdaptiveColorBox* box = boxOf(widget))
        return box;
    auto* box = new AdaptiveColorBox(widget);
    registry().emplace_back(widget);
    return box;
}

std::optional<EffectiveAppearance> fixedAppearance(const QWidget* widget) {
    const auto& fixed = fixedAppearances();
    if (fixed.isEmpty())
        return std::nullopt;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const auto found = fixed.constFind(w);
        if (found != fixed.constEnd())
            return *found;
    }
    return std::nullopt;
}

// `application` is the application's appearance when the caller already has it (a reapply pass).
void applyAdaptiveColors(QWidget* widget, std::optional<EffectiveAppearance> application = std::nullopt) {
    const AdaptiveColorBox* box = boxOf(widget);
    if (!box)
        return;
    const EffectiveAppearance appearance =
        fixedAppearance(widget).value_or(application ? *application : AppAppearance::applicationAppearance());
    if (box->background || box->border) {
        Layer* layer = Layer::ensure(widget);
        if (box->background)
            layer->setBackgroundColor(box->background->resolve(appearance));
        if (box->border)
            layer->setBorderColor(box->border->resolve(appearance));
    }
    if (box->text) {
        const QColor color = box->text->resolve(appearance);
        QPalette palette = widget->palette();
        if (palette.color(QPalette::WindowText) != color || palette.color(QPalette::Text) != color) {
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                palette.setColor(role, color);
            widget->setPalette(palette);
        }
    }
}

QPalette brandPalette(const EffectiveAppearance& a) {
    using namespace QuorrinBrand;
    QPalette p;
    p.setColor(QPalette::Window, gray50().resolve(a));
    p.setColor(QPalette::WindowText, textOnLight().resolve(a));
    p.setColor(QPalette::Base, surface().resolve(a));
    p.setColor(QPalette::AlternateBase, gray100().resolve(a));
    p.setColor(QPalette::Text, textOnLight().resolve(a));
    p.setColor(QPalette::PlaceholderText, gray500().resolve(a));
    p.setColor(QPalette::Button, surface().resolve(a));
    p.setColor(QPalette::ButtonText, textOnLight().resolve(a));
    p.setColor(QPalette::BrightText, textOnDark().resolve(a));
    p.setColor(QPalette::Highlight, primary().resolve(a));
    p.setColor(QPalette::HighlightedText, textOnDark().resolve(a));
    p.setColor(QPalette::ToolTipBase, surface().resolve(a));
    p.setColor(QPalette::ToolTipText, textOnLight().resolve(a));
    p.setColor(QPalette::Link, primary().resolve(a));
    p.setColor(QPalette::Light, surface().resolve(a));
    p.setColor(QPalette::Midlight, gray100().resolve(a));
    p.setColor(QPalette::Mid, gray300().resolve(a));
    p.setColor(QPalette::Dark, gray500().resolve(a));
    p.setColor(QPalette::Shadow, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, gray500().resolve(a));
    return p;
}

void applyApplicationPalette() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QApplication::setPalette(brandPalette(AppAppearance::applicationAppearance()));
}

} // namespace

void setAdaptiveColors(QWidget* widget, std::optional<BrandColor> background,
                       std::optional<BrandColor> border) {
    Q_ASSERT(isMainThread());
    if (!widget)
        return;
    Layer::ensure(widget);
    AdaptiveColorBox* box = ensureBox(widget);
    if (background)
        box->background = background;
    if (border)
        box->border = border;
    applyAdaptiveColors(widget);
}

void setAdaptiveTextColor(QWidget* widget, const BrandColor& color) {
    Q_ASSERT(isMainThread());
    if (!widget)
        return;
    ensureBox(widget)->text = color;
    applyAdaptiveColors(widget);
}

namespace AppAppearance {

void startObserving() {
    Q_ASSERT(isMainThread());
    if (observing)
        return;
    observing = true;
    // Kept for the life of the process, past the application object's own end.
    static const auto* observed = new std::shared_ptr<Appearance>(Appearance::shared());
    Appearance* const keepAlive = observed->get();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
    }
    applyApplicationPalette();
    // Widgets styled before this call resolve once more in the appearance now known.
    QTimer::singleShot(0, keepAlive, [] { reapplyAll(); });
    QObject::connect(keepAlive, &Appearance::appearanceChanged, keepAlive, [keepAlive] {
        applyApplicationPalette();
        // After the main-thread work already under way, as the notice may arrive mid-change.
        QTimer::singleShot(0, keepAlive, [] { reapplyAll(); });
    });
}

EffectiveAppearance applicationAppearance() {
    const auto appearance = Appearance::shared();
    return {appearance->isDark(), appearance->increaseContrast()};
}

EffectiveAppearance effectiveAppearance(const QWidget* widget) {
    return fixedAppearance(widget).value_or(applicationAppearance());
}

void setFixedAppearance(QWidget* widget, std::optional<EffectiveAppearance> appearance) {
    Q_ASSERT(isMainThread());
    if (!widget)
        return;
    auto& fixed = fixedAppearances();
    if (!appearance) {
        fixed.remove(widget);
        return;
    }
    if (!fixed.contains(widget))
        QObject::connect(widget, &QObject::destroyed, [widget] { fixedAppearances().remove(widget); });
    fixed.insert(widget, *appearance);
}

void reapplyAll() {
    Q_ASSERT(isMainThread());
    ++passes;
    auto& widgets = registry();
    // A snapshot: applying colours may register more widgets.
    const std::vector<QPointer<QWidget>> snapshot = widgets;
    const EffectiveAppearance application = applicationAppearance();
    for (const QPointer<QWidget>& widget : snapshot) {
        if (widget)
            applyAdaptiveColors(widget, application);
    }
    std::erase_if(widgets, [](const QPointer<QWidget>& w) { return w.isNull(); });
}

bool isObserving() {
    return observing;
}

int reapplyPassCount() {
    return passes;
}

int registeredCount() {
    auto& widgets = registry();
    std::erase_if(widgets, [](const QPointer<QWidget>& w) { return w.isNull(); });
    return int(widgets.size());
}

} // namespace AppAppearance
