#include "ui/mainwindow/TodayLogView.h"

#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Localization.h"
#include "Platform/foundation/PrivateFile.h"
#include "core/Logger.h"
#include "store/Database.h"
#include "transcript/CapturePauseManager.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/LogRowView.h"
#include "ui/mainwindow/SymbolButton.h"
#include "ui/mainwindow/TodayLogDelegate.h"
#include "ui/mainwindow/TodayLogModel.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using namespace QuorrinBrand;

namespace {

constexpr int buttonSide = 22;

std::optional<QString> chooseWithDialog(QWidget* parent, const QString& proposedName) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("JSON (*.json)"));
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void warnWithBox(QWidget* parent, const QString& message, const QString& informative) {
    QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok, parent);
    box.setInformativeText(informative);
    box.exec();
}

// What a forget the store refused leaves behind, in the user's words.
QString forgetFailureText(const Database::DeleteOutcome& outcome) {
    if (!outcome.storeOpen)
        return QStringLiteral("Your history is not open right now, so nothing was deleted. Try again later.");
    static const std::pair<const char*, const char*> parts[] = {
        {"prompts", "the prompt"},
        {"prompt_top_dimensions", "its score"},
        {"prompt_growth_rewrites", "its suggested rewrite"},
    };
    QStringList left;
    for (const auto& [table, words] : parts)
        if (outcome.tablesLeft.contains(QLatin1String(table)))
            left << QString::fromLatin1(words);
    return QStringLiteral("Your history refused the change (") + outcome.reason +
           QStringLiteral("). Still stored: ") + left.join(QStringLiteral(", ")) +
           QStringLiteral(". Try again in a moment.");
}

} // namespace

TodayLogView::TodayLogView(QWidget* parent) : TodayLogView(Dependencies{}, parent) {}

TodayLogView::TodayLogView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), deps_(std::move(dependencies)) {
    if (!deps_.database)
        deps_.database = &Database::shared();
    if (!deps_.pause)
        deps_.pause = &CapturePauseManager::shared();
    if (!deps_.clock)
        deps_.clock = Clock::system();
    if (!deps_.pool)
        deps_.pool = QThreadPool::globalInstance();
    if (!deps_.chooseExportPath)
        deps_.chooseExportPath = chooseWithDialog;
    if (!deps_.warn)
        deps_.warn = warnWithBox;
    if (!deps_.load)
        deps_.load = TodayLogLoader::load;

    resize(320, 360);
    buildToolbar();

    model_ = new TodayLogModel(this);
    delegate_ = new TodayLogDelegate(*model_, this);
    list_ = new QListView(this);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(false);
    list_->setResizeMode(QListView::Adjust);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->verticalScrollBar()->setSingleStep(20);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->viewport()->setMouseTracking(true);
    list_->viewport()->installEventFilter(this);
    list_->setAccessibleName(QStringLiteral("Prompt history"));
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { hideLiveRow(); });
    layOut();
}

TodayLogView::~TodayLogView() {
    // A worker still reading holds the store by reference: let it finish first.
    for (QFuture<void>& work : work_)
        work.waitForFinished();
}

void TodayLogView::buildToolbar() {
    pauseButton_ = new SymbolButton(QStringLiteral("pause.circle"), 15, textMuted(), QStringLiteral("\u23F8"),
                                    systemFont(15), QSize(buttonSide, buttonSide), this);
    pauseButton_->setToolTip(QStringLiteral("Pause capture"));
    pauseButton_->setAccessibleName(QStringLiteral("Pause capture"));
    connect(pauseButton_, &QAbstractButton::clicked, this, [this] { showPauseMenu(); });

    const QString exportLabel = QStringLiteral("Export the whole history as JSON");
    exportButton_ =
        new SymbolButton(QStringLiteral("square.and.arrow.up"), 15, textMuted(), QStringLiteral("\u2191"),
                         systemFont(15), QSize(buttonSide, buttonSide), this);
    exportButton_->setToolTip(exportLabel);
    exportButton_->setAccessibleName(exportLabel);
    connect(exportButton_, &QAbstractButton::clicked, this, [this] { exportJSON(); });

    statusDot_ = new QWidget(this);
    statusDot_->setFixedSize(5, 5);
    Layer::ensure(statusDot_)->setCornerRadius(2.5);
    statusLabel_ = new QLabel(this);
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setFont(systemFont(scaled(11)));
    setAdaptiveTextColor(statusLabel_, gray500());
}

void TodayLogView::layOut() {
    pauseButton_->move(0, 0);
    exportButton_->move(buttonSide + 8, 0);
    const int dotX = exportButton_->x() + buttonSide + 12;
    statusDot_->move(dotX, (buttonSide - statusDot_->height()) / 2);
    const int labelX = dotX + statusDot_->width() + 6;
    const int labelHeight = statusLabel_->sizeHint().height();
    statusLabel_->setGeometry(labelX, (buttonSide - labelHeight) / 2, std::max(0, width() - labelX),
                              labelHeight);
    const int listTop = buttonSide + 12;
    list_->setGeometry(0, listTop, width(), std::max(0, height() - listTop));
}

const std::vector<TodayLogEntry>& TodayLogView::entries() const {
    return model_->entries();
}

LogRowView* TodayLogView::liveRow() const {
    return liveRow_ && liveRow_->isVisible() ? liveRow_ : nullptr;
}

int TodayLogView::textWidth() const {
    return LogRowPainter::textWidth(list_->viewport()->width());
}

void TodayLogView::trackWork(const QFuture<void>& work) {
    std::erase_if(work_, [](const QFuture<void>& w) { return w.isFinished(); });
    work_.push_back(work);
}

void TodayLogView::refresh() {
    const quint64 generation = ++nextGeneration_;
    const QDateTime loadTime = deps_.clock->now();
    const QFont font = model_->fonts().prompt;
    textWidthNow_->store(textWidth());
    Database* database = deps_.database;
    std::shared_ptr<std::atomic<int>> width = textWidthNow_;
    QPointer<TodayLogView> self(this);
    QFuture<TodayLogLoader::Result> load =
        QtConcurrent::run(deps_.pool, [loader = deps_.load, database, loadTime, font, width] {
            return loader(*database, loadTime, font, [width] { return width->load(); });
        });
    // The worker's part is what the destructor waits for (the continuation runs on this thread).
    trackWork(QFuture<void>(load));
    // The continuation's context is the application: a view destroyed meanwhile is found gone.
    load.then(qApp, [self, generation](TodayLogLoader::Result result) {
        if (self)
            self->apply(generation, std::move(result));
    });
}

void TodayLogView::apply(quint64 generation, TodayLogLoader::Result result) {
    // Loads land in any order: an older one must not bring back what a newer one no longer has.
    if (generation <= appliedGeneration_)
        return;
    appliedGeneration_ = generation;
    hideLiveRow();
    model_->reset(std::move(result.entries), std::move(result.items), std::move(result.lineCounts),
                  result.textWidth);
    refreshStatus();
    remeasure();
    emit logLoaded();
}

void TodayLogView::remeasure() {
    const int width = textWidth();
    textWidthNow_->store(width);
    if (model_->entries().empty() || width == model_->measuredTextWidth() || width == remeasuringFor_)
        return;
    remeasuringFor_ = width;
    const quint64 generation = appliedGeneration_;
    const std::vector<TodayLogEntry> entries = model_->entries();
    const QFont font = model_->fonts().prompt;
    QPointer<TodayLogView> self(this);
    QFuture<std::vector<std::uint8_t>> counts = QtConcurrent::run(
        deps_.pool, [entries, font, width] { return TodayLogLoader::lineCounts(entries, font, width); });
    trackWork(QFuture<void>(counts));
    counts.then(qApp, [self, generation, width](std::vector<std::uint8_t> lines) {
        if (!self)
            return;
        if (self->remeasuringFor_ == width)
            self->remeasuringFor_ = -1;
        // Counts for rows since replaced, or a width since changed again, are of no use.
        if (generation != self->appliedGeneration_ || width != self->textWidth())
            return self->remeasure();
        self->hideLiveRow();
        self->model_->setLineCounts(std::move(lines), width);
    });
}

void TodayLogView::resizeEvent(QResizeEvent*) {
    layOut();
    hideLiveRow();
    remeasure();
}

void TodayLogView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        hideLiveRow();
    QWidget::changeEvent(event);
}

bool TodayLogView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            updateLiveRow(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::Leave:
            hideLiveRow();
            break;
        case QEvent::Resize:
            remeasure();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TodayLogView::updateLiveRow(const QPoint& at) {
    if (!isActiveWindow())
        return hideLiveRow();
    const QModelIndex index = list_->indexAt(at);
    const TodayLogEntry* entry = index.isValid() ? model_->entryAt(index.row()) : nullptr;
    if (!entry)
        return hideLiveRow();
    const QRect rect = list_->visualRect(index);
    if (liveRow_ && liveRow_->isVisible() && liveRow_->entry().id == entry->id &&
        liveRow_->geometry() == rect)
        return;
    // One live row at most: made once, then moved to the row under the pointer.
    delete liveRow_;
    liveRow_ = new LogRowView(*entry, model_->displayedRows(index.row()), model_->fonts(), list_->viewport());
    QPointer<TodayLogView> self(this);
    liveRow_->onForget = [self](std::int64_t id) {
        if (self)
            self->forget(id);
    };
    liveRow_->setGeometry(rect);
    liveRow_->setHovered(true);
    liveRow_->show();
}

void TodayLogView::hideLiveRow() {
    if (liveRow_)
        liveRow_->hide();
}

// ---- Status line and the pause ----------------------------------------------------------------------

void TodayLogView::refreshStatus() {
    if (!accessibilityTrusted_) {
        statusLabel_->setText(QStringLiteral("Accessibility off \u2014 click to fix"));
        setAdaptiveTextColor(statusLabel_, danger());
        setAdaptiveColors(statusDot_, systemRed(), std::nullopt);
        return;
    }
    setAdaptiveTextColor(statusLabel_, textOnLight());
    if (const std::optional<QDateTime> until = deps_.pause->pausedUntil()) {
        statusLabel_->setText(QStringLiteral("Paused until ") +
                              until->toLocalTime().toString(QStringLiteral("HH:mm")));
        setAdaptiveColors(statusDot_, gray500(), std::nullopt);
    } else {
        statusLabel_->setText(QStringLiteral("Capturing"));
        setAdaptiveColors(statusDot_, success(), std::nullopt);
    }
}

QMenu* TodayLogView::showPauseMenu() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const struct {
        const char* key;
        const char* text;
        const char* note;
        const char* represented;
    } options[] = {
        {"pause.menu.fifteenMinutes", "Pause 15 minutes", "Pause-capture menu item \u2014 15 minutes", "15m"},
        {"pause.menu.oneHour", "Pause 1 hour", "Pause-capture menu item \u2014 1 hour", "1h"},
        {"pause.menu.untilTomorrow", "Pause until tomorrow", "Pause-capture menu item \u2014 until tomorrow",
         "today"},
        {"pause.menu.resume", "Resume capture", "Menu item that resumes capture after a pause", ""},
    };
    for (const auto& option : options) {
        QAction* item = menu->addAction(L10n::text(option.key, option.text, option.note));
        item->setData(QString::fromLatin1(option.represented));
        connect(item, &QAction::triggered, this, [this, item] { handlePauseOption(item->data()); });
    }
    pauseMenu_ = menu;
    menu->popup(pauseButton_->mapToGlobal(QPoint(0, pauseButton_->height())));
    return menu;
}

void TodayLogView::handlePauseOption(const QVariant& representedObject) {
    const QString raw =
        representedObject.typeId() == QMetaType::QString ? representedObject.toString() : QString();
    if (!raw.isEmpty()) {
        if (const std::optional<PauseDuration> duration = pauseDurationFromString(raw)) {
            deps_.pause->pause(*duration, deps_.clock->now());
            Logger::log(QStringLiteral("capture paused for ") + raw);
        }
    } else {
        deps_.pause->resume();
        Logger::log(QStringLiteral("capture resumed by user"));
    }
    refreshStatus();
}

// ---- Forget and export ------------------------------------------------------------------------------

void TodayLogView::forget(std::int64_t id) {
    const Database::DeleteOutcome outcome = deps_.database->deletePrompt(id);
    if (outcome.complete()) {
        Logger::log(QStringLiteral("forgot prompt %1 via today's log").arg(id));
    } else {
        const QString why = outcome.storeOpen ? outcome.reason : QStringLiteral("the store is not open");
        Logger::log(QStringLiteral("could not forget prompt %1 via today's log: ").arg(id) + why);
        deps_.warn(this,
                   L10n::text("log.forget.failed.title", "This prompt could not be forgotten",
                              "Alert title when deleting one prompt from the log fails"),
                   forgetFailureText(outcome));
    }
    // The list shows what the store holds now: a prompt it kept stays in it.
    refresh();
}

QString TodayLogView::exportFileName(const QDateTime& now) {
    return QStringLiteral("quorrin-velmorith-") + Iso8601::velmor().string(now).left(10) +
           QStringLiteral(".json");
}

QByteArray TodayLogView::exportData(const std::vector<TodayLogEntry>& entries) {
    QJsonArray array;
    for (const TodayLogEntry& entry : entries) {
        QJsonObject object{{QStringLiteral("id"), qint64(entry.id)},
                           {QStringLiteral("timestamp"), Iso8601::velmor().string(entry.timestamp)},
                           {QStringLiteral("source"), entry.sourceApp},
                           {QStringLiteral("text"), entry.promptText}};
        if (entry.dimensionIfAnalyzed)
            object.insert(QStringLiteral("dimension"), *entry.dimensionIfAnalyzed);
        array.append(object);
    }
    // QJsonObject keeps its keys sorted.
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

void TodayLogView::exportJSON() {
    const std::optional<QString> path = deps_.chooseExportPath(this, exportFileName(deps_.clock->now()));
    if (!path || path->isEmpty())
        return;
    const std::vector<TodayLogEntry>& all = model_->entries();
    try {
        PrivateFile::write(*path, exportData(all));
        Logger::log(QStringLiteral("exported %1 prompts to ").arg(all.size()) + *path);
    } catch (const std::exception& error) {
        const QString reason = QString::fromUtf8(error.what());
        Logger::log(QStringLiteral("export failed: ") + reason);
        deps_.warn(this,
                   L10n::text("export.failed.title", "Export failed",
                              "Alert title when JSON export of captured prompts fails"),
                   reason);
    }
}
