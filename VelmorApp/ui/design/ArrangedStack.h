#pragma once

#include <QBoxLayout>
#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

class QSpacerItem;
class QWidget;

// A box layout's views spaced as a stack view spaces its arranged views: a spacing after each view
// (the stack's own unless a custom one is set for it), which goes with the view while it is hidden,
// and none after the last view shown. Views shown or hidden later re-space the stack themselves.
// It takes over the layout's spacing (set to 0); main thread.
class ArrangedStack final : public QObject {
    Q_OBJECT
public:
    ArrangedStack(QBoxLayout* layout, int spacing);

    void addArrangedView(QWidget* view, int stretch = 0, Qt::Alignment alignment = {});
    void setCustomSpacing(int spacing, QWidget* after);
    // The spacing after `view` as laid out now (0 while hidden or last shown); -1 for a stranger.
    int spacingAfter(const QWidget* view) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> view;
        QSpacerItem* spacer;
        std::optional<int> custom;
    };
    void respace();

    QBoxLayout* layout_;
    int spacing_;
    std::vector<Item> items_;
};
