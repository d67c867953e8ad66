#pragma once

// What the main window's tests share: pages that record their visits, a window made with a manual
// clock and in-memory preferences, the log read back, and a test store in New York.
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "core/Logger.h"
#include "store/StoreFixtures.h"
#include "support/UiTestSupport.h"
#include "ui/mainwindow/MainWindowController.h"
#include "ui/mainwindow/MainWindowPage.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTimeZone>
#include <QWidget>

#include <memory>

namespace mainwindow_test {

inline QString logText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A local wall-clock instant in the current zone.
inline QDateTime local(int y, int m, int d, int h, int min) {
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::systemTimeZone()).toUTC();
}

// A page over a plain widget that writes down each visit; the widget goes with the page.
class RecordingPage final : public MainWindowPage {
public:
    explicit RecordingPage(QString name, QStringList* visits) : name_(std::move(name)), visits_(visits) {
        view_ = new QWidget;
        view_->setObjectName(name_);
    }
    ~RecordingPage() override { delete view_.data(); }
    QWidget* view() override { return view_; }
    void visit(const QString& today, const QString& week) override {
        if (visits_)
            *visits_ << name_ + QLatin1Char(' ') + today + QLatin1Char(' ') + week;
    }

private:
    QString name_;
    QStringList* visits_;
    QPointer<QWidget> view_;
};

// Counts the sign-in requests posted while it lives.
class ReauthCounter {
public:
    ReauthCounter();
    ~ReauthCounter() { NotificationCenter::shared().removeObserver(token_); }
    int count = 0;

private:
    NotificationCenter::Token token_;
};

// English (United States) day and month names while it lives.
class EnglishLocale {
public:
    EnglishLocale() : previous_(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~EnglishLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// A window on a manual clock at Wednesday 4 March 2026, 15:00 in New York, signed in.
class WindowTest : public UiTest {
protected:
    std::unique_ptr<MainWindowController> make() {
        MainWindowController::Dependencies d;
        d.clock = clock;
        d.defaults = &defaults;
        d.bundleIdentifier = [this] { return bundleIdentifier; };
        d.track = [this](const QString& event) { tracked << event; };
        auto window = std::make_unique<MainWindowController>(d);
        window->setAccount([this] { return signedIn; }, [this] { return user; });
        return window;
    }
    // A factory that counts the pages it made and records their visits.
    MainWindowController::PageFactory recording(const QString& name) {
        return [this, name]() -> std::unique_ptr<MainWindowPage> {
            ++made[name];
            return std::make_unique<RecordingPage>(name, &visits);
        };
    }

    StoreFixtures::ScopedTimeZone zone{"America/New_York"};
    EnglishLocale english;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(local(2026, 3, 4, 15, 0));
    UserDefaults defaults;
    std::optional<QString> bundleIdentifier = QStringLiteral("com.quorrin.velmorith");
    bool signedIn = true;
    std::optional<AuthUser> user;
    QStringList tracked;
    QStringList visits;
    std::map<QString, int> made;
};

} // namespace mainwindow_test
