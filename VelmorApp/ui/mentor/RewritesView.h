#pragma once

#include "store/Database.h"
#include "ui/mainwindow/MainWindowPage.h"

#include <QFuture>
#include <QList>
#include <QWidget>

#include <functional>
#include <vector>

class BrandLabel;
class QScrollArea;
class QThreadPool;
class QVBoxLayout;
class RewriteCard;

// The Rewrites section: the 50 latest rewrites the user accepted from the mentor, newest first, one
// card each, under a title and a subtitle that names the mentor's chord. The store is read on a
// worker; the newest read wins.
class RewritesView : public QWidget, public MainWindowPage {
    Q_OBJECT
public:
    static constexpr int limit = 50;

    struct Dependencies {
        Database* database = nullptr; // Database::shared()
        QThreadPool* pool = nullptr;  // QThreadPool::globalInstance()
        // The mentor's chord as the user stored it ("Ctrl+Shift+M" by default): HotkeyManager::displayString.
        std::function<QString()> chord;
    };

    explicit RewritesView(QWidget* parent = nullptr);
    explicit RewritesView(Dependencies dependencies, QWidget* parent = nullptr);
    ~RewritesView() override;

    // The title and subtitle at once; the list when the store has answered.
    void refresh();

    // A read is on its way (the newest has not landed yet).
    bool loading() const { return appliedGeneration_ < nextGeneration_; }

    static QString subtitleText(const QString& chord);
    static QString emptyText(const QString& chord);

    // Read-outs: what the stack holds, in order.
    QList<QWidget*> arrangedViews() const;
    QList<RewriteCard*> cards() const;
    BrandLabel* titleLabel() const;
    BrandLabel* subtitleLabel() const;

    QWidget* view() override { return this; }
    void visit(const QString& todayISO, const QString& weekEndingISO) override;

signals:
    // A read was applied.
    void rewritesLoaded();

private:
    void clearStack(int keep);
    void append(QWidget* view);
    void apply(quint64 generation, const QList<Database::RewriteRecord>& records);

    Dependencies deps_;
    QScrollArea* scroll_;
    QWidget* document_;
    QVBoxLayout* stack_;
    quint64 nextGeneration_ = 0;
    quint64 appliedGeneration_ = 0;
    std::vector<QFuture<void>> work_;
};
