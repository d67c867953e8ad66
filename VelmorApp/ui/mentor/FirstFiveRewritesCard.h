#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class Analytics;
class BrandLabel;
class Config;
class Database;
class UserDefaults;

// The popover's first-five-rewrites card: five dots and one line walking a new user through their
// first five mentor rewrites (the onboarding rewrite counts as the first). Its host calls `render`
// on every refresh and hides the card when it answers false. One accessibility group, named by its
// line. Main thread.
class FirstFiveRewritesCard final : public QWidget {
    Q_OBJECT
public:
    // Where it reads and writes; an empty one is the application's own.
    struct Dependencies {
        Database* store = nullptr;        // Database::shared()
        UserDefaults* defaults = nullptr; // UserDefaults::standard()
        Analytics* analytics = nullptr;   // Analytics::shared()
        const Config* config = nullptr;   // Config::shared(): the mentor's chord
        std::function<QString()> today;   // Analyzer::todayISODate()
    };

    static constexpr int dotCount = 5;

    explicit FirstFiveRewritesCard(QWidget* parent = nullptr);
    explicit FirstFiveRewritesCard(Dependencies dependencies, QWidget* parent = nullptr);

    // True when the card is to be shown; once done it reads and sends nothing.
    bool render();

    BrandLabel* eyebrow() const { return eyebrow_; }
    BrandLabel* line() const { return line_; }
    const QList<QWidget*>& dots() const { return dots_; }
    // The dots filled at the last render.
    int filledDots() const { return filled_; }

private:
    void build();

    Dependencies deps_;
    BrandLabel* eyebrow_ = nullptr;
    BrandLabel* line_ = nullptr;
    QList<QWidget*> dots_;
    int filled_ = 0;
};
