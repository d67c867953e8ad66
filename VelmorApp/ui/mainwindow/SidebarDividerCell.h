#pragma once

#include <QWidget>

// The sidebar's divider row, 17 high: a hairline 16 in from both edges, centred.
class SidebarDividerCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 17;
    explicit SidebarDividerCell(QWidget* parent = nullptr);

    QWidget* line() const { return line_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* line_;
};
