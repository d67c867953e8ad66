#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

// A failure the coordinator names, shown as it is given; a press anywhere closes it.
class MentorFailedView final : public QWidget {
    Q_OBJECT
public:
    MentorFailedView(const QString& reason, std::function<void()> onDismiss, QWidget* parent = nullptr);

    QLabel* kicker() const { return kicker_; }
    QLabel* messageLabel() const { return message_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> onDismiss_;
    QLabel* kicker_ = nullptr;
    QLabel* message_ = nullptr;
};
