#pragma once

#include "store/Database.h"

#include <QWidget>

class BrandLabel;

// One accepted rewrite as the Rewrites section lists it: the lens pill and the time, then what the
// user wrote and what it became. Also the empty-state card (its text alone).
class RewriteCard : public QWidget {
    Q_OBJECT
public:
    explicit RewriteCard(const Database::RewriteRecord& record, QWidget* parent = nullptr);
    // The empty-state card.
    explicit RewriteCard(const QString& emptyText, QWidget* parent = nullptr);

    // "MMM d · h:mm AP" in English (United States) in the current time zone; empty when the stored
    // instant does not parse.
    static QString timeText(const QString& storedInstant);

    BrandLabel* pillLabel() const { return pillLabel_; }
    QWidget* pill() const { return pill_; }
    BrandLabel* timeLabel() const { return timeLabel_; }
    BrandLabel* originalLabel() const { return originalLabel_; }
    BrandLabel* rewrittenLabel() const { return rewrittenLabel_; }
    BrandLabel* emptyLabel() const { return emptyLabel_; }

private:
    void styleContainer();

    QWidget* pill_ = nullptr;
    BrandLabel* pillLabel_ = nullptr;
    BrandLabel* timeLabel_ = nullptr;
    BrandLabel* originalLabel_ = nullptr;
    BrandLabel* rewrittenLabel_ = nullptr;
    BrandLabel* emptyLabel_ = nullptr;
};
