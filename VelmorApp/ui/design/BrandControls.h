#pragma once

#include "ui/design/BrandButton.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QEasingCurve;
class QHBoxLayout;
class QLabel;
#include <QMenu>
#include <QVariantAnimation>

// The brand's ease-in-ease-out: the cubic Bézier (0.42, 0, 0.58, 1).
QEasingCurve brandEaseInOut();

// A one-line chooser that opens a menu of its items over itself.
class BrandDropdown final : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString title;
        QVariant value;
    };

    explicit BrandDropdown(QWidget* parent = nullptr);

    // The selection is clamped into the list (-1 for an empty one, whose label keeps its text).
    void setItems(std::vector<Item> items, int selectedIndex);
    // An index outside the items changes nothing.
    void selectIndex(int index);
    const std::vector<Item>& items() const { return items_; }
    int selectedIndex() const { return selectedIndex_; }
    QLabel* label() const { return label_; }
    QString title() const { return title_; }
    QLabel* chevron() const { return chevron_; }

    // Called after the user picks an entry, also the one already selected; the value is absent
    // for an index outside the items.
    std::function<void(int index, std::optional<QVariant> value)> onChange;

    // The selected entry's title, or the empty text outside the items.
    QString accessibilityValue() const;
    // Opens the menu; always handled.
    bool accessibilityPerformPress();
    // The open menu, if any.
    QMenu* openMenu() const { return menu_; }

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLabels();
    void setTitle(const QString& title);
    void showMenu();
    void menuItemPicked(int tag);

    QLabel* label_ = nullptr;
    QLabel* chevron_ = nullptr;
    QString title_; // the label shows it cut at the tail when it does not fit
    std::vector<Item> items_;
    int selectedIndex_ = 0;
    QPointer<QMenu> menu_;
};

// A row of mutually exclusive segments of equal width, 1-px separators between them.
class BrandSegmented final : public QWidget {
    Q_OBJECT
public:
    explicit BrandSegmented(const QStringList& labels, QWidget* parent = nullptr);

    int selectedSegment() const { return selected_; }
    // Restyles without sending the action.
    void setSelectedSegment(int index);
    const std::vector<BrandButton*>& segmentButtons() const { return buttons_; }
    QHBoxLayout* stack() const { return stack_; }

signals:
    // The control's action: a click on another segment, after the selection changed.
    void activated();

private:
    void refreshVisual();
    void segmentTapped(int tag);

    std::vector<BrandButton*> buttons_;
    QHBoxLayout* stack_ = nullptr;
    int selected_ = 0;
};

// An on/off switch whose knob slides over a rounded track.
class BrandSwitch final : public QWidget {
    Q_OBJECT
public:
    explicit BrandSwitch(QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    // Renders with animation; sends no action.
    void setOn(bool on);

    QWidget* track() const { return track_; }
    QWidget* knob() const { return knob_; }
    // The running slide, if any (tests step it).
    QVariantAnimation* animation() const { return animation_; }

    int accessibilityValue() const { return on_ ? 1 : 0; }
    // Toggles like a click; always handled.
    bool accessibilityPerformPress();

signals:
    // The control's action: a user toggle, after the state changed.
    void activated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void toggleByUser();
    void refreshVisual(bool animated);

    QWidget* track_ = nullptr;
    QWidget* knob_ = nullptr;
    QPointer<QVariantAnimation> animation_;
    bool on_ = false;
};

// The accessibility roles of the brand's controls (combo box, check box with value and press,
// static text for the AI pill); installed by the controls themselves.
void installBrandAccessibility();
