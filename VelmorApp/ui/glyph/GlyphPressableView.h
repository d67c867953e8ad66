#pragma once

#include <QAccessible>
#include <QWidget>

#include <functional>

// A clickable part of a glyph card (an action row, a link): a press anywhere inside lands on the view
// itself, never on its children, and calls `onClick`; the pointer is a pointing hand over all of it.
// It is one accessible element of its role, named by its accessible name, whose press does the same
// and succeeds even without a callback.
class GlyphPressableView : public QWidget {
    Q_OBJECT
public:
    GlyphPressableView(QAccessible::Role role, QWidget* parent = nullptr);

    std::function<void()> onClick;

    QAccessible::Role accessibleRole() const { return role_; }
    // What a click does.
    void press();
    // Places the children for the current size; a resize does it, and so may a card laying out
    // hidden views (which get no resize event before they are shown).
    virtual void layoutParts() {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Makes a child transparent to the mouse (call for every child added).
    static void passClicksThrough(QWidget* child);

private:
    QAccessible::Role role_;
};
