#pragma once

#include "ui/mainwindow/TodayLogEntry.h"
#include "ui/mainwindow/TodayLogLoader.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CapturePauseManager;
class Clock;
class Database;
class LogRowView;
class QLabel;
class QListView;
class QMenu;
class QThreadPool;
class SymbolButton;
class TodayLogDelegate;
class TodayLogModel;

// The whole stored history, newest first, in local days under their headers, with forget, export
// and the capture pause. A model of rows painted by a delegate; only the row under the pointer is a
// widget. Loads run on a worker and land on the main thread; the newest load wins.
class TodayLogView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        Database* database = nullptr;         // Database::shared()
        CapturePauseManager* pause = nullptr; // CapturePauseManager::shared()
        std::shared_ptr<Clock> clock;         // Clock::system()
        QThreadPool* pool = nullptr;          // QThreadPool::globalInstance()
        // The save dialog: a path for the proposed file name, or none when the user cancels.
        std::function<std::optional<QString>(QWidget* parent, const QString& proposedName)> chooseExportPath;
        // A warning box with its message and informative text.
        std::function<void(QWidget* parent, const QString& message, const QString& informative)> warn;
        // The load a worker runs: TodayLogLoader::load.
        std::function<TodayLogLoader::Result(Database& database, const QDateTime& loadTime,
                                             const QFont& promptFont, const std::function<int()>& textWidth)>
            load;
    };

    explicit TodayLogView(QWidget* parent = nullptr);
    explicit TodayLogView(Dependencies dependencies, QWidget* parent = nullptr);
    ~TodayLogView() override;

    // Reloads the whole log in the background; the result lands when no newer one has.
    void refresh();

    // The pause button's menu (shown below the button); the menu is kept until it closes.
    QMenu* showPauseMenu();
    // A pause menu choice by its represented object: a pause length's raw value, or empty to resume.
    void handlePauseOption(const QVariant& representedObject);
    void exportJSON();
    void forget(std::int64_t id);

    // "quorrin-velmorith-" + the UTC date + ".json".
    static QString exportFileName(const QDateTime& now);
    // The entries as a pretty-printed array with sorted keys; "dimension" only for scored prompts.
    static QByteArray exportData(const std::vector<TodayLogEntry>& entries);

    // Read-outs.
    const std::vector<TodayLogEntry>& entries() const;
    TodayLogModel* model() const { return model_; }
    QListView* listView() const { return list_; }
    SymbolButton* pauseButton() const { return pauseButton_; }
    SymbolButton* exportButton() const { return exportButton_; }
    QWidget* statusDot() const { return statusDot_; }
    QLabel* statusLabel() const { return statusLabel_; }
    // The live row, when one is shown.
    LogRowView* liveRow() const;
    bool accessibilityTrusted() const { return accessibilityTrusted_; }
    // A load is on its way (the newest has not landed yet).
    bool loading() const { return appliedGeneration_ < nextGeneration_; }
    // The width prompts are laid out at now.
    int textWidth() const;

signals:
    // A load was applied (its rows are in the model).
    void logLoaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void layOut();
    void apply(quint64 generation, TodayLogLoader::Result result);
    void remeasure();
    void refreshStatus();
    void updateLiveRow(const QPoint& viewportPosition);
    void hideLiveRow();
    void trackWork(const QFuture<void>& work);

    Dependencies deps_;
    SymbolButton* pauseButton_ = nullptr;
    SymbolButton* exportButton_ = nullptr;
    QWidget* statusDot_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QListView* list_ = nullptr;
    TodayLogModel* model_ = nullptr;
    TodayLogDelegate* delegate_ = nullptr;
    LogRowView* liveRow_ = nullptr;
    QPointer<QMenu> pauseMenu_;
    bool accessibilityTrusted_ = true;

    quint64 nextGeneration_ = 0;
    quint64 appliedGeneration_ = 0;
    // The text width a worker lays prompts out at, as the view last saw it.
    std::shared_ptr<std::atomic<int>> textWidthNow_ = std::make_shared<std::atomic<int>>(120);
    int remeasuringFor_ = -1;
    std::vector<QFuture<void>> work_;
};
