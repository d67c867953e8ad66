#pragma once

#include "ui/design/PaintedTexts.h"
#include "ui/mainwindow/LogRowPainter.h"
#include "ui/mainwindow/TodayLogEntry.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class SymbolButton;

// The one prompt row that is a widget: the row under the pointer while the window is active. It
// looks like the painted row beneath it and adds the hover fill, the delete button and text that
// can be selected and copied.
class LogRowView : public QWidget, public PaintedTextSource {
    Q_OBJECT
public:
    LogRowView(TodayLogEntry entry, QStringList rows, const LogRowPainter::Fonts& fonts,
               QWidget* parent = nullptr);

    const TodayLogEntry& entry() const { return entry_; }
    // What the delete button asks for: forget the prompt with this id.
    std::function<void(std::int64_t id)> onForget;

    SymbolButton* deleteButton() const { return deleteButton_; }
    QLabel* promptLabel() const { return promptLabel_; }
    bool isHovered() const { return hovered_; }
    void setHovered(bool hovered);
    void forgetTapped();
    // The time and the pill's label it paints (its prompt is a label).
    std::vector<PaintedText> paintedTexts() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TodayLogEntry entry_;
    QStringList rows_;
    LogRowPainter::Fonts fonts_;
    QLabel* promptLabel_;
    SymbolButton* deleteButton_;
    bool hovered_ = false;
};
