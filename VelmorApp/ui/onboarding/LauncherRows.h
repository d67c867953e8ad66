#pragma once

#include "transcript/ChromiumLaunchers.h"

#include <QWidget>

#include <memory>

class QTimer;
class QVBoxLayout;

// The capture screen's browser rows: each Chromium-family launcher that starts its browser
// without page accessibility, with the consent to add it ("Turn on for <Name>"); each running
// browser still without it, asking for a restart (with Undo where we changed its launcher); and a
// failed change, with the flag to start it by hand. Scans run on a worker; while a restart row
// shows they repeat every 2 s. The rows never hold back "Continue →".
class LauncherRows final : public QWidget {
    Q_OBJECT
public:
    explicit LauncherRows(std::shared_ptr<ChromiumLaunchers> launchers, QWidget* parent = nullptr);

    void rescan();
    bool isScanning() const { return scanning_; }
    bool isRescanTimerActive() const;
    // The rows' texts, top to bottom (tests).
    QStringList rowTexts() const;
    // Presses the row's button whose title is `title`; false when none.
    bool press(const QString& title);

signals:
    void scanned();

private:
    void show(const ChromiumLaunchers::Scan& scan);
    void addRow(const QString& text, const QString& buttonTitle, std::function<void()> action);
    void turnOn(const ChromiumLaunchers::Launcher& launcher);

    std::shared_ptr<ChromiumLaunchers> launchers_;
    QVBoxLayout* rows_ = nullptr;
    QTimer* rescan_ = nullptr;
    bool scanning_ = false;
    QStringList failed_; // names whose launcher could not be changed
};
