#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;

// Enables a type-to-confirm dialog's destructive button exactly while its field holds the word:
// case-sensitive, untrimmed, whole. The button may go first.
class TypeToConfirmObserver final : public QObject {
    Q_OBJECT
public:
    TypeToConfirmObserver(QString required, QAbstractButton* button, QObject* parent = nullptr);

    const QString& required() const { return required_; }
    void textDidChange(const QString& text);

private:
    QString required_;
    QPointer<QAbstractButton> button_;
};
