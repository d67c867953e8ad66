#pragma once

#include <QWidget>

class QLabel;

// The small pill that discloses AI-generated coaching next to it.
class AILabelPill final : public QWidget {
    Q_OBJECT
public:
    explicit AILabelPill(QWidget* parent = nullptr);

    static const QString& pillText();
    static const QString& tooltipCopy();

    QLabel* label() const { return label_; }

private:
    QLabel* label_ = nullptr;
};
