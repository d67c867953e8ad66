#include "ShareDisplayNameObserver.h"

#include <QLineEdit>

ShareDisplayNameObserver::ShareDisplayNameObserver(QObject* parent) : QObject(parent) {}

void ShareDisplayNameObserver::observe(QLineEdit* field) {
    if (!field)
        return;
    connect(field, &QLineEdit::editingFinished, this, [this, field] { editingDidEnd(field); });
}

void ShareDisplayNameObserver::editingDidEnd(QObject* sender) {
    auto* field = qobject_cast<QLineEdit*>(sender);
    if (!field || !onCommit)
        return;
    onCommit(field->text());
}
