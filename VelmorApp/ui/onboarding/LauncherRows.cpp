#include "ui/onboarding/LauncherRows.h"

#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/onboarding/OnboardingStyle.h"

#include <QHBoxLayout>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

using namespace OnboardingStyle;

LauncherRows::LauncherRows(std::shared_ptr<ChromiumLaunchers> launchers, QWidget* parent)
    : QWidget(parent), launchers_(std::move(launchers)) {
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(8);
    rescan_ = new QTimer(this);
    rescan_->setInterval(2000);
    connect(rescan_, &QTimer::timeout, this, [this] { rescan(); });
    rescan();
}

bool LauncherRows::isRescanTimerActive() const {
    return rescan_->isActive();
}

void LauncherRows::rescan() {
    if (!launchers_ || scanning_)
        return;
    scanning_ = true;
    const std::shared_ptr<ChromiumLaunchers> launchers = launchers_;
    QtConcurrent::run([launchers] {
        return launchers->scan();
    }).then(this, [this](const ChromiumLaunchers::Scan& scan) {
        // Always on a later turn: a scan done before this continuation was attached would run it
        // at once, inside the constructor, before whoever made the rows could connect to them.
        QMetaObject::invokeMethod(
            this,
            [this, scan] {
                scanning_ = false;
                show(scan);
                emit scanned();
            },
            Qt::QueuedConnection);
    });
}

void LauncherRows::show(const ChromiumLaunchers::Scan& scan) {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item->layout();
        delete item;
    }
    for (const QString& name : failed_)
        addRow(QStringLiteral("Couldn't change %1's launcher. Start it with --force-renderer-accessibility.")
                   .arg(name),
               {}, {});
    QStringList listed;
    for (const auto& launcher : scan.launchers) {
        if (failed_.contains(launcher.name) || listed.contains(launcher.name))
            continue;
        listed << launcher.name;
        addRow(QStringLiteral(
                   "%1 shows pages to Pondrel only when started with accessibility on. Add that to its "
                   "launcher, for your account only? Undo puts it back.")
                   .arg(launcher.name),
               QStringLiteral("Turn on for ") + launcher.name, [this, launcher] { turnOn(launcher); });
    }
    bool restartShown = false;
    for (const auto& running : scan.running) {
        if (listed.contains(running.name))
            continue;
        listed << running.name;
        restartShown = true;
        std::optional<ChromiumLaunchers::Launcher> ours;
        for (const auto& launcher : launchers_->browserLaunchers())
            if (launcher.overridden && launcher.name == running.name)
                ours = launcher;
        std::function<void()> undo;
        if (ours)
            undo = [this, id = ours->desktopId] {
                launchers_->removeOverride(id);
                rescan();
            };
        addRow(QStringLiteral("Quit %1 and open it again to finish.").arg(running.name),
               ours ? QStringLiteral("Undo") : QString(), undo);
    }
    if (restartShown)
        rescan_->start();
    else
        rescan_->stop();
    setVisible(rows_->count() > 0);
}

void LauncherRows::addRow(const QString& text, const QString& buttonTitle, std::function<void()> action) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(label(text, brandFont(12), QuorrinBrand::textMuted(), 360), 1);
    if (!buttonTitle.isEmpty()) {
        auto* button = new BrandButton(buttonTitle);
        QuorrinBrand::styleSecondaryButton(button, 28);
        connect(button, &QAbstractButton::clicked, this, [action] {
            if (action)
                action();
        });
        layout->addWidget(button, 0, Qt::AlignVCenter);
    }
    rows_->addWidget(row);
}

void LauncherRows::turnOn(const ChromiumLaunchers::Launcher& launcher) {
    if (launchers_->applyOverride(launcher.desktopId))
        failed_ << launcher.name;
    rescan();
}

QStringList LauncherRows::rowTexts() const {
    QStringList out;
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget* row = rows_->itemAt(i)->widget())
            if (auto* text = row->findChild<BrandLabel*>())
                out << text->text();
    return out;
}

bool LauncherRows::press(const QString& title) {
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget* row = rows_->itemAt(i)->widget())
            for (auto* button : row->findChildren<BrandButton*>())
                if (button->text() == title) {
                    button->click();
                    return true;
                }
    return false;
}
