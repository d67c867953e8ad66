#pragma once

#include "core/PromptCallback.h"
#include "ui/design/BrandColor.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class BrandButton;
class BrandLabel;
#include <QMenu>

// One of the user's earlier prompts quoted back: a thin measure bar, the quote (at most 4 lines) and
// why (at most 2), with a "⋯" menu to forget the prompt or turn call-backs off. The host fills the
// labels and the bar's colour and wires the two callbacks; the card is 320 points wide and as tall as
// its text.
class PromptCallbackCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 320;

    explicit PromptCallbackCard(QWidget* parent = nullptr);

    std::function<void(qint64 promptId)> onForgetPrompt;
    std::function<void()> onDisableCallbacks;

    QWidget* dimensionBar() const { return dimensionBar_; }
    BrandLabel* quoteLabel() const { return quoteLabel_; }
    BrandLabel* rationaleLabel() const { return rationaleLabel_; }
    BrandButton* menuButton() const { return menuButton_; }
    const std::optional<PromptCallback>& callback() const { return callback_; }
    void setCallback(std::optional<PromptCallback> callback) { callback_ = std::move(callback); }

    // What the host puts in: the labels keep their fonts and colours.
    void setQuoteText(const QString& text);
    void setRationaleText(const QString& text);
    void setDimensionColor(const BrandColor& color);

    // The menu button's action: the two items at the card's top-left corner.
    void showMenu();
    // The menu's open instance while it shows.
    QMenu* openMenu() const { return menu_; }
    void forgetPrompt();
    void disableCallbacks();

    static QString forgetTitle();
    static QString disableTitle();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QWidget* dimensionBar_ = nullptr;
    BrandLabel* quoteLabel_ = nullptr;
    BrandLabel* rationaleLabel_ = nullptr;
    BrandButton* menuButton_ = nullptr;
    std::optional<PromptCallback> callback_;
    QPointer<QMenu> menu_;
    bool laying_ = false;
};
