#pragma once

#include "support/UiTestSupport.h"

#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "lab/ThinkingLabComputer.h"
#include "store/Database.h"
#include "ui/design/BrandLabel.h"
#include "ui/lab/LabButton.h"
#include "ui/lab/ThinkingLabView.h"

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>

#include <memory>

namespace LabViewFixture {

using namespace ThinkingLabComputer;

inline QDateTime day0() {
    return QDateTime(QDate(2025, 3, 3), QTime(0, 0), Qt::UTC); // a Monday
}

// Every step ready: 12 days of five conversations (8, 11, 14, 17 and 20 o'clock UTC) of five prompts
// five minutes apart, 300 prompts with varied scores.
inline QList<Prompt> rich(int days = 12) {
    QList<Prompt> out;
    int i = 0;
    for (int d = 0; d < days; ++d)
        for (int hour : {8, 11, 14, 17, 20})
            for (int k = 0; k < 5; ++k, ++i)
                out << Prompt{day0().addDays(d).addSecs(hour * 3600 + k * 300), 1 + i % 5,
                              1 + (i * 2 + d) % 5, 1 + (i * 3 + k) % 5, 1 + (i * 7) % 5};
    return out;
}

// `n` prompts an hour apart: only the mix step is ready below 20.
inline QList<Prompt> few(int n) {
    QList<Prompt> out;
    for (int i = 0; i < n; ++i)
        out << Prompt{day0().addSecs(qint64(i) * 3600), 1 + i % 5, 1 + (i * 2) % 5, 1 + (i * 3) % 5,
                      1 + (i * 7) % 5};
    return out;
}

// The first `n` prompts of `prompts` with `extra` more a minute apart after the last.
inline QList<Prompt> plus(QList<Prompt> prompts, int extra) {
    const QDateTime last = prompts.last().ts;
    for (int i = 1; i <= extra; ++i)
        prompts << Prompt{last.addSecs(60 * i), 3, 2, 1, 2};
    return prompts;
}

inline Config::Values withProjectKey() {
    Config::Values values = Config::Values::compiledDefaults();
    values.analyticsProjectKey = QStringLiteral("project-key");
    values.analyticsHost = QStringLiteral("https://insights.example");
    return values;
}

// A lab view over in-memory preferences, a store that is never opened, a fixed clock and UTC.
class LabViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        view = makeView();
        view->resize(840, 760);
        view->show();
        settle();
    }
    void TearDown() override {
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UiTest::TearDown();
    }

    std::unique_ptr<ThinkingLabView> makeView() {
        return std::make_unique<ThinkingLabView>(
            defaults, [this] { return now; }, QTimeZone::utc(), database, analytics);
    }

    // The visible lab button of the page's content titled so (not one waiting for deletion).
    LabButton* button(const QString& title) const {
        if (!view->content())
            return nullptr;
        for (LabButton* b : view->content()->findChildren<LabButton*>())
            if (b->text() == title && b->isVisibleTo(view.get()))
                return b;
        return nullptr;
    }
    QList<LabButton*> buttons(const QStringList& titles) const {
        QList<LabButton*> out;
        for (const QString& t : titles)
            out << button(t);
        return out;
    }
    // Every visible text of the page's content, in order.
    QStringList contentTexts() const {
        QStringList out;
        if (!view->content())
            return out;
        for (BrandLabel* l : view->content()->findChildren<BrandLabel*>())
            if (l->isVisibleTo(view.get()))
                out << l->text();
        return out;
    }
    bool contentHas(const QString& text) const { return contentTexts().contains(text); }
    void click(LabButton* b) {
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
        b->click();
    }
    QByteArray storedRound() const { return defaults.dataForKey("pondrel.thinkingLab.round").value_or(""); }
    std::optional<ThinkingLabRound> round() const { return ThinkingLabRound::load(defaults); }

    QTemporaryDir dir;
    UserDefaults defaults;
    QDateTime now = day0().addDays(13);
    Database database{dir.path() + "/never-opened.db"};
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Config config{withProjectKey()};
    Analytics analytics{client, config};
    std::unique_ptr<ThinkingLabView> view;
};

} // namespace LabViewFixture
