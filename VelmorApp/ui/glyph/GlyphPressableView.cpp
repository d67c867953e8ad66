#include "GlyphPressableView.h"

#include <QAccessibleWidget>
#include <QMouseEvent>

#include <mutex>

namespace {

class PressableAccessible final : public QAccessibleWidget {
public:
    explicit PressableAccessible(GlyphPressableView* view)
        : QAccessibleWidget(view, view->accessibleRole()) {}
    GlyphPressableView* view() const { return static_cast<GlyphPressableView*>(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return view()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    // One element: the labels inside are its name, not children of their own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction())
            view()->press();
    }
};

QAccessibleInterface* pressableFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("GlyphPressableView") && object && object->isWidgetType())
        return new PressableAccessible(static_cast<GlyphPressableView*>(object));
    return nullptr;
}

} // namespace

GlyphPressableView::GlyphPressableView(QAccessible::Role role, QWidget* parent)
    : QWidget(parent), role_(role) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(pressableFactory); });
    setCursor(Qt::PointingHandCursor);
}

void GlyphPressableView::press() {
    // The callback may replace the card holding this view; the card goes by deleteLater.
    if (const auto click = onClick)
        click();
}

void GlyphPressableView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton)
        press();
}

void GlyphPressableView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void GlyphPressableView::passClicksThrough(QWidget* child) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
}
