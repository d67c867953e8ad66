#include "TypeToConfirmObserver.h"

#include <QAbstractButton>

TypeToConfirmObserver::TypeToConfirmObserver(QString required, QAbstractButton* button, QObject* parent)
    : QObject(parent), required_(std::move(required)), button_(button) {}

void TypeToConfirmObserver::textDidChange(const QString& text) {
    if (button_)
        button_->setEnabled(text == required_);
}
