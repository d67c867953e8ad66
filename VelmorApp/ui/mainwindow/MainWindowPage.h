#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

// A page the main window hosts in its content area. The window asks for `view()` whenever it
// embeds the page and calls `visit` on every visit of the page's section; the callbacks leave the
// window and are set by it (empty until then; a page calls only those that are set).
class MainWindowPage {
public:
    virtual ~MainWindowPage() = default;

    // The page's widget, the same one on every call. The window embeds it (and so parents it).
    virtual QWidget* view() = 0;
    // The per-visit step (refresh, reload, reset to the week ending `weekEndingISO`, or nothing), with
    // today's and the latest completed week's day keys ("yyyy-MM-dd").
    virtual void visit(const QString& todayISO, const QString& weekEndingISO) {
        (void)todayISO;
        (void)weekEndingISO;
    }
    // Where the page's share button stands on the screen (global), for the menu its share opens;
    // none when the page has none or it is not shown.
    virtual std::optional<QRect> shareAnchor() const { return std::nullopt; }

    // The page's back control.
    std::function<void()> onBack;
    // The settings page's link to the accessibility page.
    std::function<void()> onAccessibilityTapped;
    // A share request with the day key of the day shown, or the ending day key of the week shown.
    std::function<void(const QString& isoDate)> onShare;
    // A carry-forward request with the seven day keys of the week shown.
    std::function<void(const QStringList& isoDates)> onCarry;
};

// A page over a widget and a visit function, for simple pages and tests. It does not own the widget.
class FunctionPage final : public MainWindowPage {
public:
    using Visit = std::function<void(const QString& todayISO, const QString& weekEndingISO)>;

    explicit FunctionPage(QWidget* view, Visit visit = {}) : view_(view), visit_(std::move(visit)) {}

    QWidget* view() override { return view_; }
    void visit(const QString& todayISO, const QString& weekEndingISO) override {
        if (visit_)
            visit_(todayISO, weekEndingISO);
    }

private:
    QPointer<QWidget> view_;
    Visit visit_;
};
