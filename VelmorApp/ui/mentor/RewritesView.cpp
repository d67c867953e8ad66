#include "ui/mentor/RewritesView.h"

#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/RewriteCard.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace QuorrinBrand;

namespace {

QString storedChord() {
    const Config::Hotkey chord = Config::shared().mentorHotkey().value_or(
        Config::Hotkey{HotkeyManager::defaultKeyCode, HotkeyManager::defaultModifiers});
    return HotkeyManager::displayString(chord.keyCode, chord.modifierFlags);
}

} // namespace

RewritesView::RewritesView(QWidget* parent) : RewritesView(Dependencies{}, parent) {}

RewritesView::RewritesView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), deps_(std::move(dependencies)) {
    if (!deps_.database)
        deps_.database = &Database::shared();
    if (!deps_.pool)
        deps_.pool = QThreadPool::globalInstance();
    if (!deps_.chord)
        deps_.chord = storedChord;
    setAdaptiveColors(this, gray50(), std::nullopt);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    document_ = new QWidget;
    document_->setAutoFillBackground(false);
    stack_ = new QVBoxLayout(document_);
    stack_->setContentsMargins(30, 26, 30, 26);
    stack_->setSpacing(12);
    // Cards keep their own height (the wrapped text's); the space below them stays empty.
    stack_->addStretch(1);
    scroll_->setWidget(document_);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scroll_);
    refresh();
}

RewritesView::~RewritesView() {
    for (QFuture<void>& work : work_)
        work.waitForFinished();
}

QString RewritesView::subtitleText(const QString& chord) {
    return QStringLiteral("What ") + chord +
           QStringLiteral(" turned your prompts into. Stays on this device.");
}

QString RewritesView::emptyText(const QString& chord) {
    return QStringLiteral("No rewrites yet. Press ") + chord +
           QStringLiteral(" in a prompt field, pick a lens, and your before/after will show up here.");
}

void RewritesView::visit(const QString&, const QString&) {
    refresh();
}

void RewritesView::clearStack(int keep) {
    // The last item is the stretch below the views.
    while (stack_->count() - 1 > keep) {
        QLayoutItem* item = stack_->takeAt(stack_->count() - 2);
        delete item->widget();
        delete item;
    }
}

void RewritesView::append(QWidget* view) {
    stack_->insertWidget(stack_->count() - 1, view);
}

void RewritesView::refresh() {
    clearStack(0);
    const QString chord = deps_.chord();
    auto* title =
        new BrandLabel(QStringLiteral("Rewrites"), systemFont(scaled(22), 600), textOnLight(), document_);
    auto* subtitle = new BrandLabel(subtitleText(chord), systemFont(scaled(13)), textMuted(), document_);
    subtitle->setWordWrap(true);
    append(title);
    append(subtitle);

    const quint64 generation = ++nextGeneration_;
    Database* database = deps_.database;
    QPointer<RewritesView> self(this);
    QFuture<QList<Database::RewriteRecord>> read =
        QtConcurrent::run(deps_.pool, [database] { return database->recentRewrites(limit); });
    std::erase_if(work_, [](const QFuture<void>& w) { return w.isFinished(); });
    // The worker's part is what the destructor waits for (the continuation runs on this thread).
    work_.push_back(QFuture<void>(read));
    read.then(qApp, [self, generation](const QList<Database::RewriteRecord>& records) {
        if (self)
            self->apply(generation, records);
    });
}

void RewritesView::apply(quint64 generation, const QList<Database::RewriteRecord>& records) {
    if (generation <= appliedGeneration_)
        return;
    appliedGeneration_ = generation;
    // The title and subtitle stay; every card goes.
    clearStack(2);
    if (records.isEmpty()) {
        append(new RewriteCard(emptyText(deps_.chord()), document_));
    } else {
        for (const Database::RewriteRecord& record : records)
            append(new RewriteCard(record, document_));
    }
    emit rewritesLoaded();
}

QList<QWidget*> RewritesView::arrangedViews() const {
    QList<QWidget*> views;
    for (int i = 0; i < stack_->count(); ++i)
        if (QWidget* widget = stack_->itemAt(i)->widget())
            views << widget;
    return views;
}

QList<RewriteCard*> RewritesView::cards() const {
    QList<RewriteCard*> out;
    for (QWidget* widget : arrangedViews())
        if (auto* card = qobject_cast<RewriteCard*>(widget))
            out << card;
    return out;
}

BrandLabel* RewritesView::titleLabel() const {
    const QList<QWidget*> views = arrangedViews();
    return views.size() > 0 ? qobject_cast<BrandLabel*>(views[0]) : nullptr;
}

BrandLabel* RewritesView::subtitleLabel() const {
    const QList<QWidget*> views = arrangedViews();
    return views.size() > 1 ? qobject_cast<BrandLabel*>(views[1]) : nullptr;
}
