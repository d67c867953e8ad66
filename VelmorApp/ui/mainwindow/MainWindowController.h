#pragma once

#include "services/AccountRecords.h"
#include "ui/mainwindow/MainWindowPage.h"
#include "ui/mainwindow/MainWindowSection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class CloseOnCommandWWindow;
class Clock;
class QTimer;
class QVBoxLayout;
class SidebarViewController;
class UserDefaults;

// The one main window: the sidebar of sections on the left, the section's page on the right. Every
// road in goes through show(); without a signed-in account (outside a ".dev" build) it hides the
// window and asks the shell for sign-in instead. Pages come from factories registered per section:
// each page is made once and kept, and visited on every showing; Today is made anew each visit.
// Closing the window only hides it. Main thread only.
class MainWindowController : public QObject {
    Q_OBJECT
public:
    using Section = MainWindowSection;
    using PageFactory = std::function<std::unique_ptr<MainWindowPage>()>;
    // Today's page for the day key, with the share action the page calls.
    using TodayPageFactory =
        std::function<std::unique_ptr<MainWindowPage>(const QString& todayISO, std::function<void()> share)>;

    static inline const QString frameDefaultsKey = QStringLiteral("windowFrame.QuorrinMainWindow");
    static constexpr int defaultWidth = 1040, defaultHeight = 760, minimumWidth = 880, minimumHeight = 560;

    struct Dependencies {
        std::shared_ptr<Clock> clock;                             // Clock::system()
        UserDefaults* defaults = nullptr;                         // UserDefaults::standard(): the frame
        std::function<std::optional<QString>()> bundleIdentifier; // Bundle::main().bundleIdentifier
        std::function<void(const QString& event)> track;          // Analytics::shared().track
    };

    MainWindowController();
    explicit MainWindowController(Dependencies dependencies, QObject* parent = nullptr);
    ~MainWindowController() override;

    // Brings the window forward on the section (or, signed out, hides it and requests sign-in).
    void show(Section section);
    void orderOut();
    // Whether an account is signed in, and the user for the sidebar's chip. Until set: signed out.
    void setAccount(std::function<bool()> signedIn, std::function<std::optional<AuthUser>()> user);

    void setPageFactory(Section section, PageFactory factory);
    void setTodayPageFactory(TodayPageFactory factory);
    // The accessibility page, reached from the settings page's link.
    void setAccessibilityPageFactory(PageFactory factory);

    // Leave the window; set by the shell. The day key of the Today page shared; the week's ending
    // day key; the week's seven day keys.
    std::function<void(const QString& isoDate)> onShareDaily;
    std::function<void(const QString& isoDate)> onShareWeekly;
    std::function<void(const QStringList& isoDates)> onCarryWeekly;

    // Read-outs.
    CloseOnCommandWWindow* window() const { return window_.get(); }
    SidebarViewController* sidebar() const { return sidebar_; }
    QWidget* contentHost() const { return contentHost_; }
    // The view embedded now, if any.
    QWidget* hostedView() const { return hosted_; }
    std::optional<Section> currentSection() const { return currentSection_; }
    // The kept page of a section, once made (Today's current one for dailyRecap).
    MainWindowPage* page(Section section) const;
    MainWindowPage* accessibilityPage() const { return accessibilityPage_.get(); }

    // The local day key of `now` (Gregorian, the current time zone).
    static QString todayISO(const QDateTime& now);

private:
    void buildWindow();
    bool signedIn() const;
    bool isDevelopmentBuild() const;
    void host(Section section);
    MainWindowPage* keptPage(Section section);
    void embed(QWidget* view);
    void pushAccessibility();
    void noPage(const QString& name);
    void saveFrame();

    Dependencies deps_;
    std::unique_ptr<CloseOnCommandWWindow> window_;
    SidebarViewController* sidebar_ = nullptr;
    QWidget* contentHost_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QPointer<QWidget> hosted_;
    QTimer* frameSaver_ = nullptr;
    bool shown_ = false; // the frame is the user's only once the window has been shown

    std::map<Section, PageFactory> factories_;
    std::map<Section, std::unique_ptr<MainWindowPage>> pages_;
    TodayPageFactory todayFactory_;
    std::unique_ptr<MainWindowPage> todayPage_;
    PageFactory accessibilityFactory_;
    std::unique_ptr<MainWindowPage> accessibilityPage_;
    std::set<QString> reportedMissing_;
    std::optional<Section> currentSection_;
    std::uint64_t nameDataObserver_ = 0;

    std::function<bool()> signedIn_;
    std::function<std::optional<AuthUser>()> user_;
};
