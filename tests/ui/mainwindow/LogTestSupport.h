#pragma once

// A prompt log over a real test store in New York, with a manual clock and its own pause.
#include "MainWindowTestSupport.h"

#include "Platform/foundation/Iso8601.h"
#include "store/Database.h"
#include "support/Eventually.h"
#include "support/TempRoot.h"
#include "transcript/CapturePauseManager.h"
#include "ui/mainwindow/TodayLogModel.h"
#include "ui/mainwindow/TodayLogView.h"

#include <QSignalSpy>

#include <memory>

namespace mainwindow_test {

class LogTest : public UiTest {
protected:
    LogTest() { store.open(); }
    ~LogTest() override { view.reset(); }

    TodayLogView::Dependencies dependencies() {
        TodayLogView::Dependencies d;
        d.database = &store;
        d.pause = &pause;
        d.clock = clock;
        d.chooseExportPath = [this](QWidget*, const QString& proposed) {
            proposedNames << proposed;
            return chosenPath;
        };
        d.warn = [this](QWidget*, const QString& message, const QString& informative) {
            warnings << message + QStringLiteral(" | ") + informative;
        };
        return d;
    }
    TodayLogView& makeView(int width = 700, int height = 500) {
        view = std::make_unique<TodayLogView>(dependencies());
        view->resize(width, height);
        return *view;
    }
    // Reloads and waits for the load to land.
    void load() {
        view->refresh();
        waitForLoad();
    }
    // Waits until the newest load has landed.
    void waitForLoad() {
        ASSERT_TRUE(eventually([&] { return !view->loading(); })) << "the log never loaded";
    }
    std::int64_t prompt(const QDateTime& at, const QString& text = QStringLiteral("a prompt"),
                        const QString& source = QStringLiteral("com.openai.chat")) {
        return store.insertPrompt(Iso8601::velmor().string(at), source, text, text, QStringLiteral("none"));
    }
    QStringList titles() const {
        QStringList out;
        for (const auto& item : view->model()->items())
            if (item.kind == TodayLogModel::LogItem::Kind::header)
                out << item.title;
        return out;
    }

    StoreFixtures::ScopedTimeZone zone{"America/New_York"};
    EnglishLocale english;
    TempRoot root;
    Database store{root.path() + "/log.db"};
    UserDefaults pauseDefaults;
    CapturePauseManager pause{pauseDefaults};
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(local(2026, 3, 4, 10, 0)); // a Wednesday
    std::optional<QString> chosenPath;
    QStringList proposedNames;
    QStringList warnings;
    std::unique_ptr<TodayLogView> view;
};

} // namespace mainwindow_test
