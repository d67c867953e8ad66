#include "ui/mainwindow/MainWindowController.h"

#include "Platform/foundation/Bundle.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Localization.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/DayKeys.h"
#include "core/DesktopReauthRequested.h"
#include "core/Logger.h"
#include "core/PromptCallbackSelector.h"
#include "recaps/WeeklyRecapComputer.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/CloseOnCommandWWindow.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/SidebarViewController.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Saves the window's frame whenever it settles or the window closes.
class FrameWatcher : public QObject {
public:
    FrameWatcher(QTimer* saver, std::function<void()> saveNow, QObject* parent)
        : QObject(parent), saver_(saver), saveNow_(std::move(saveNow)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            saver_->start();
            break;
        case QEvent::Close:
        case QEvent::Hide:
            saver_->stop();
            saveNow_();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QTimer* saver_;
    std::function<void()> saveNow_;
};

} // namespace

MainWindowController::MainWindowController() : MainWindowController(Dependencies{}) {}

MainWindowController::MainWindowController(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)) {
    if (!deps_.clock)
        deps_.clock = Clock::system();
    if (!deps_.defaults)
        deps_.defaults = &UserDefaults::standard();
    if (!deps_.bundleIdentifier)
        deps_.bundleIdentifier = [] { return Bundle::main().bundleIdentifier; };
    if (!deps_.track)
        deps_.track = [](const QString& event) { Analytics::shared().track(event); };
    buildWindow();
    // Today's and the week's examples pass the privacy gate, which withholds every text on this
    // thread until the name data is loaded: a page shown before then is built again once it is.
    nameDataObserver_ = NotificationCenter::shared().addObserver(
        PromptCallbackSelector::nameDataDidLoad, [this](const Notification&) {
            if (window_->isVisible() && currentSection_ &&
                (*currentSection_ == Section::dailyRecap || *currentSection_ == Section::weekly))
                host(*currentSection_);
        });
}

MainWindowController::~MainWindowController() {
    NotificationCenter::shared().removeObserver(nameDataObserver_);
    // Pages first: a page that is its own view is a child of the window.
    todayPage_.reset();
    accessibilityPage_.reset();
    pages_.clear();
    window_.reset();
}

void MainWindowController::buildWindow() {
    window_ = std::make_unique<CloseOnCommandWWindow>();
    window_->setWindowTitle(L10n::text("window.title", "Pondrel", "Main window title"));
    window_->setObjectName(QStringLiteral("QuorrinMainWindow"));

    sidebar_ = new SidebarViewController(window_.get());
    QPointer<MainWindowController> self(this);
    sidebar_->onSelect = [self](Section section) {
        if (self)
            self->host(section);
    };
    auto* divider = new QWidget(window_.get());
    divider->setFixedWidth(1);
    setAdaptiveColors(divider, QuorrinBrand::gray200(), std::nullopt);
    contentHost_ = new QWidget(window_.get());
    contentHost_->setObjectName(QStringLiteral("contentHost"));
    setAdaptiveColors(contentHost_, QuorrinBrand::gray50(), std::nullopt);
    contentLayout_ = new QVBoxLayout(contentHost_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);

    auto* split = new QHBoxLayout(window_.get());
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    split->addWidget(sidebar_);
    split->addWidget(divider);
    split->addWidget(contentHost_, 1);

    window_->setMinimumSize(minimumWidth, minimumHeight);
    window_->resize(defaultWidth, defaultHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        window_->move(available.center() - QPoint(defaultWidth / 2, defaultHeight / 2));
    }
    // A frame the user left replaces the centred one.
    if (const std::optional<QByteArray> frame = deps_.defaults->dataForKey(frameDefaultsKey))
        window_->restoreGeometry(*frame);

    frameSaver_ = new QTimer(this);
    frameSaver_->setSingleShot(true);
    frameSaver_->setInterval(400);
    connect(frameSaver_, &QTimer::timeout, this, [this] { saveFrame(); });
    window_->installEventFilter(new FrameWatcher(
        frameSaver_, [this] { saveFrame(); }, this));
}

void MainWindowController::saveFrame() {
    if (window_ && shown_)
        deps_.defaults->set(frameDefaultsKey, window_->saveGeometry());
}

void MainWindowController::setAccount(std::function<bool()> signedIn,
                                      std::function<std::optional<AuthUser>()> user) {
    signedIn_ = std::move(signedIn);
    user_ = std::move(user);
    QPointer<MainWindowController> self(this);
    sidebar_->setUserReader([self]() -> std::optional<AuthUser> {
        if (!self || !self->user_)
            return std::nullopt;
        return self->user_();
    });
}

void MainWindowController::setPageFactory(Section section, PageFactory factory) {
    if (section == Section::dailyRecap)
        return; // Today's page is made on every visit: setTodayPageFactory
    factories_[section] = std::move(factory);
}

void MainWindowController::setTodayPageFactory(TodayPageFactory factory) {
    todayFactory_ = std::move(factory);
}

void MainWindowController::setAccessibilityPageFactory(PageFactory factory) {
    accessibilityFactory_ = std::move(factory);
}

MainWindowPage* MainWindowController::page(Section section) const {
    if (section == Section::dailyRecap)
        return todayPage_.get();
    const auto found = pages_.find(section);
    return found == pages_.end() ? nullptr : found->second.get();
}

bool MainWindowController::signedIn() const {
    return signedIn_ && signedIn_();
}

bool MainWindowController::isDevelopmentBuild() const {
    const std::optional<QString> identifier = deps_.bundleIdentifier();
    return identifier && identifier->endsWith(QLatin1String(".dev"));
}

QString MainWindowController::todayISO(const QDateTime& now) {
    return Analyzer::todayISODate(now, QTimeZone::systemTimeZone());
}

void MainWindowController::show(Section section) {
    if (!signedIn() && !isDevelopmentBuild()) {
        window_->hide();
        NotificationCenter::shared().post(desktopReauthRequested);
        return;
    }
    shown_ = true;
    window_->show();
    window_->raise();
    window_->activateWindow();
    sidebar_->select(section);
    host(section);
}

void MainWindowController::orderOut() {
    window_->hide();
}

void MainWindowController::noPage(const QString& name) {
    if (reportedMissing_.insert(name).second)
        Logger::log(QStringLiteral("main window: no page for ") + name);
}

MainWindowPage* MainWindowController::keptPage(Section section) {
    if (MainWindowPage* kept = page(section))
        return kept;
    const auto factory = factories_.find(section);
    if (factory == factories_.end() || !factory->second)
        return nullptr;
    std::unique_ptr<MainWindowPage> made = factory->second();
    if (!made)
        return nullptr;
    QPointer<MainWindowController> self(this);
    if (section == Section::weekly) {
        made->onShare = [self](const QString& isoDate) {
            if (self && self->onShareWeekly)
                self->onShareWeekly(isoDate);
        };
        made->onCarry = [self](const QStringList& isoDates) {
            if (self && self->onCarryWeekly)
                self->onCarryWeekly(isoDates);
        };
    }
    MainWindowPage* raw = made.get();
    pages_[section] = std::move(made);
    return raw;
}

void MainWindowController::host(Section section) {
    currentSection_ = section;
    const QDateTime now = deps_.clock->now();
    const QString today = todayISO(now);
    const QString weekEnding = WeeklyRecapComputer::mostRecentCompletedWeekEndingISO(now).value_or(today);
    QPointer<MainWindowController> self(this);

    if (section == Section::dailyRecap) {
        std::unique_ptr<MainWindowPage> fresh;
        if (todayFactory_)
            fresh = todayFactory_(today, [self, today] {
                if (self && self->onShareDaily)
                    self->onShareDaily(today);
            });
        if (!fresh) {
            noPage(MainWindowSections::name(section));
            embed(nullptr);
            todayPage_.reset();
            return;
        }
        embed(fresh->view());
        todayPage_ = std::move(fresh); // the previous Today page goes now
        return;
    }

    MainWindowPage* page = keptPage(section);
    if (!page) {
        noPage(MainWindowSections::name(section));
        embed(nullptr);
    } else {
        // Inside the window the log's and the settings' back controls lead nowhere.
        if (section == Section::log || section == Section::settings)
            page->onBack = nullptr;
        if (section == Section::settings)
            page->onAccessibilityTapped = [self] {
                if (self)
                    self->pushAccessibility();
            };
        page->visit(today, weekEnding);
        embed(page->view());
    }
    if (section == Section::rewrites)
        deps_.track(QStringLiteral("rewrites_view_opened"));
}

void MainWindowController::pushAccessibility() {
    if (!accessibilityPage_ && accessibilityFactory_)
        accessibilityPage_ = accessibilityFactory_();
    if (!accessibilityPage_) {
        noPage(QStringLiteral("accessibility"));
        return;
    }
    QPointer<MainWindowController> self(this);
    accessibilityPage_->onBack = [self] {
        if (self) {
            self->sidebar_->select(Section::settings);
            self->host(Section::settings);
        }
    };
    embed(accessibilityPage_->view());
}

void MainWindowController::embed(QWidget* view) {
    if (hosted_ && hosted_ != view) {
        contentLayout_->removeWidget(hosted_);
        hosted_->hide();
    }
    hosted_ = view;
    if (!view)
        return;
    if (view->parentWidget() != contentHost_)
        view->setParent(contentHost_);
    if (contentLayout_->indexOf(view) < 0)
        contentLayout_->addWidget(view);
    view->show();
}
