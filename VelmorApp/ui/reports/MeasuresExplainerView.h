#pragma once

#include <QScrollArea>

class BrandLabel;
class MeasureScienceDeck;

// The main window's Measures page: how the four measures are read, in fixed text, around the science
// deck. The column follows the page's width and scrolls vertically from the top; the same content for
// every user, built once (the text size as set then) and never refreshed.
class MeasuresExplainerView final : public QScrollArea {
    Q_OBJECT
public:
    explicit MeasuresExplainerView(QWidget* parent = nullptr);

    MeasureScienceDeck* deck() const { return deck_; }
    QWidget* column() const { return column_; }
    BrandLabel* title() const { return title_; }
    BrandLabel* subtitle() const { return subtitle_; }
    QWidget* shadesCard() const { return shadesCard_; }
    BrandLabel* shadesEyebrow() const { return shadesEyebrow_; }
    BrandLabel* shadesBody() const { return shadesBody_; }

private:
    QWidget* makeShadesCard();

    QWidget* column_ = nullptr;
    BrandLabel* title_ = nullptr;
    BrandLabel* subtitle_ = nullptr;
    MeasureScienceDeck* deck_ = nullptr;
    QWidget* shadesCard_ = nullptr;
    BrandLabel* shadesEyebrow_ = nullptr;
    BrandLabel* shadesBody_ = nullptr;
};
