#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class BrandButton;
class QLabel;

// This very text was accepted through the mentor a moment ago; only "Got it" closes it.
class MentorBlockedView final : public QWidget {
    Q_OBJECT
public:
    explicit MentorBlockedView(std::function<void()> onDismiss, QWidget* parent = nullptr);

    static const QString& message();

    QLabel* kicker() const { return kicker_; }
    QLabel* messageLabel() const { return message_; }
    BrandButton* gotItButton() const { return gotIt_; }

    void closeTapped();

private:
    std::function<void()> onDismiss_;
    QLabel* kicker_ = nullptr;
    QLabel* message_ = nullptr;
    BrandButton* gotIt_ = nullptr;
};
