#include "ui/onboarding/OnboardingWindow.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/input/DisplaySession.h"
#include "Platform/tray/TrayHostWatch.h"
#include "Platform/workspace/Workspace.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Logger.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/onboarding/AspirationScreen.h"
#include "ui/onboarding/CaptureScreen.h"
#include "ui/onboarding/DemoKeyMonitor.h"
#include "ui/onboarding/DemoScreen.h"
#include "ui/onboarding/OnboardingStyle.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

using namespace OnboardingStyle;

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

OnboardingWindow::OnboardingWindow(Dependencies dependencies, QWidget* parent)
    : QWidget(parent, Qt::Window), d_(std::move(dependencies)), flow_([this] {
          OnboardingFlow::Environment e;
          e.defaults = d_.defaults;
          e.analytics = d_.analytics;
          e.signedIn = d_.signedIn;
          e.trusted = [this] { return trusted(); };
          return e;
      }()) {
    if (!d_.accessibility)
        d_.accessibility = Accessibility::current();
    if (!d_.workspace)
        d_.workspace = Workspace::current();
    if (!d_.trayHosts)
        d_.trayHosts = TrayHostWatch::current();
    if (!d_.wayland)
        d_.wayland = [] { return DisplaySession::isWaylandSession(); };
    if (d_.rewriteChord.isEmpty())
        d_.rewriteChord = QStringLiteral("Ctrl+Shift+M");
    if (d_.popoverChord.isEmpty())
        d_.popoverChord = QStringLiteral("Ctrl+Alt+M");
    if (!d_.rewriteService.rewrite)
        d_.rewriteService = OnboardingDemoRewrite::liveService();

    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(640, 740);
    setAccessibleName(QStringLiteral("Onboarding"));
    setAdaptiveColors(this, QuorrinBrand::surface(), std::nullopt);
    Layer::ensure(this);

    rewrite_ = new OnboardingDemoRewrite(d_.rewriteService, this);
    // Late answers go to whichever demo screen shows when they arrive.
    connect(rewrite_, &OnboardingDemoRewrite::measureKnown, this, [this](const QString& measure) {
        if (demo_)
            demo_->showLiveMeasure(measure);
    });
    connect(rewrite_, &OnboardingDemoRewrite::succeeded, this, [this](const QString& text) {
        if (demo_)
            demo_->showLiveRewrite(text);
    });
    connect(rewrite_, &OnboardingDemoRewrite::failed, this, [this] {
        if (demo_)
            demo_->showLiveFailure();
    });

    buildChrome();
    if (d_.loginScreen) {
        OnboardingLoginScreen::Frame frame;
        frame.window = this;
        frame.primaryButton = primary_;
        QPointer<OnboardingWindow> self(this);
        frame.configurePrimaryButton = [self] {
            if (self)
                self->configurePrimaryButton();
        };
        frame.renderLogin = [self] {
            if (self)
                self->render(OnboardingScreen::login);
        };
        frame.finishAfterAuth = [self] {
            if (self)
                self->finishAfterAuth();
        };
        login_ = d_.loginScreen(frame);
    }
    render(flow_.initialScreen());
}

OnboardingWindow::~OnboardingWindow() {
    keyMonitor_.reset();
}

AspirationScreen* OnboardingWindow::aspirationScreen() const {
    return aspiration_;
}
DemoScreen* OnboardingWindow::demoScreen() const {
    return demo_;
}
CaptureScreen* OnboardingWindow::captureScreen() const {
    return capture_;
}

bool OnboardingWindow::trusted() const {
    return d_.accessibility && d_.accessibility->isProcessTrusted(false);
}

OnboardingLoginMode OnboardingWindow::loginMode() const {
    return login_ ? login_->mode() : OnboardingLoginMode::signUp;
}

void OnboardingWindow::buildChrome() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(24, 12, 24, 0);
    top->addStretch(1);
    skip_ = new BrandButton(QStringLiteral("Skip"));
    QuorrinBrand::styleGhostButton(skip_, QuorrinBrand::gray500());
    QSizePolicy keep = skip_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    skip_->setSizePolicy(keep);
    connect(skip_, &QAbstractButton::clicked, this, [this] { skipTapped(); });
    top->addWidget(skip_);
    root->addLayout(top);
    root->addSpacing(14);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(36, 0, 36, 0);
    bar->setSpacing(6);
    for (int i = 0; i < OnboardingFlow::stepCount; ++i) {
        auto* segment = new QWidget;
        segment->setFixedHeight(4);
        Layer::ensure(segment)->setCornerRadius(2);
        bar->addWidget(segment, 1);
        segments_.push_back(segment);
    }
    root->addLayout(bar);
    root->addSpacing(12);

    stepLabel_ = new BrandLabel;
    stepLabel_->setContentsMargins(36, 0, 0, 0);
    root->addWidget(stepLabel_);
    root->addSpacing(18);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The window's surface shows through the content area.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* hostRow = new QHBoxLayout;
    hostRow->setContentsMargins(36, 0, 36, 0);
    hostRow->addWidget(scroll_);
    root->addLayout(hostRow, 1);
    root->addSpacing(8);

    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    setAdaptiveColors(divider, QuorrinBrand::gray200(), std::nullopt);
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(36, 0, 36, 0);
    dividerRow->addWidget(divider);
    root->addLayout(dividerRow);
    root->addSpacing(22);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(24, 0, 24, 22);
    back_ = new BrandButton(QString::fromUtf8("← Back"));
    QuorrinBrand::styleGhostButton(back_, QuorrinBrand::gray500());
    keep = back_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    back_->setSizePolicy(keep);
    connect(back_, &QAbstractButton::clicked, this, [this] { backTapped(); });
    bottom->addWidget(back_, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    primary_ = new BrandButton(QString::fromUtf8("Continue →"));
    primary_->setMinimumWidth(110);
    keep = primary_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    primary_->setSizePolicy(keep);
    QuorrinBrand::stylePrimaryButton(primary_, 32);
    connect(primary_, &QAbstractButton::clicked, this, [this] { primaryTapped(); });
    bottom->addWidget(primary_, 0, Qt::AlignVCenter);
    root->addLayout(bottom);
}

void OnboardingWindow::updateStepper() {
    const int n = static_cast<int>(flow_.current());
    for (int i = 1; i <= int(segments_.size()); ++i) {
        const BrandColor color = i < n    ? withAlpha(QuorrinBrand::primary(), 0.4)
                                 : i == n ? QuorrinBrand::primary()
                                          : QuorrinBrand::gray200();
        setAdaptiveColors(segments_[i - 1], color, std::nullopt);
    }
    const QFont head = brandFont(11, 500);
    stepLabel_->setRuns({{flow_.stepHead(), head, QuorrinBrand::primary(), 1.8},
                         {flow_.stepTail(), brandFont(11, 400), QuorrinBrand::gray500(), 1.8}});
}

void OnboardingWindow::render(OnboardingScreen screen) {
    const OnboardingLoginMode mode = loginMode();
    flow_.enter(screen, mode); // also logs and reports the screen
    updateStepper();
    setWindowTitle(flow_.windowTitle(mode));
    back_->setVisible(flow_.backVisible());
    skip_->setVisible(flow_.skipVisible());
    if (screen != OnboardingScreen::capture && capture_)
        capture_->stopPolling();
    if (screen != OnboardingScreen::demo)
        keyMonitor_.reset();

    if (QWidget* old = scroll_->takeWidget())
        old->deleteLater();
    QWidget* view = buildScreen(screen);
    auto* document = new QWidget;
    document->setAutoFillBackground(false);
    auto* documentLayout = new QVBoxLayout(document);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->addWidget(view);
    scroll_->setWidget(document);
    document->setAutoFillBackground(false); // setWidget turns it on
    current_ = view;
    configurePrimaryButton();
}

QWidget* OnboardingWindow::buildScreen(OnboardingScreen screen) {
    switch (screen) {
    case OnboardingScreen::aspiration: {
        auto* view = new AspirationScreen;
        view->onChosen = [this](OnboardingLens lens, OnboardingFlow::LensChoice choice) {
            flow_.chooseLens(lens, choice);
            render(OnboardingScreen::demo);
        };
        aspiration_ = view;
        return view;
    }
    case OnboardingScreen::demo: {
        auto* view = new DemoScreen(flow_.selectedLens(), d_.rewriteChord, rewrite_);
        demo_ = view;
        keyMonitor_ = std::make_unique<DemoKeyMonitor>([this] {
            if (demo_)
                demo_->handleChordFired();
        });
        return view;
    }
    case OnboardingScreen::login:
        if (login_)
            return login_->build();
        return new QWidget; // until a login screen is wired
    case OnboardingScreen::capture: {
        CaptureScreen::Dependencies c;
        c.accessibility = d_.accessibility;
        c.workspace = d_.workspace;
        c.defaults = d_.defaults ? d_.defaults : &UserDefaults::standard();
        c.analytics = d_.analytics ? d_.analytics : &Analytics::shared();
        c.hasPromptedOS = &flow_.captureHasPromptedOS;
        c.primaryEnabled = [this] { return primary_->isEnabled(); };
        c.setPrimaryEnabled = [this](bool on) { primary_->setEnabled(on); };
        c.onDefer = [this] { render(OnboardingScreen::close); };
        c.pollInterval = d_.trustPollInterval;
        c.launchers = d_.launchers;
        auto* view = new CaptureScreen(std::move(c));
        capture_ = view;
        return view;
    }
    case OnboardingScreen::close: {
        CloseScreen::Handoff handoff;
        handoff.trayHostPresent = d_.trayHosts && d_.trayHosts->hostPresent();
        handoff.wayland = d_.wayland();
        handoff.popoverChord = d_.popoverChord;
        auto* view = new CloseScreen(flow_.selectedLens(), handoff);
        close_ = view;
        return view;
    }
    }
    return new QWidget;
}

void OnboardingWindow::configurePrimaryButton() {
    OnboardingFlow::LoginState login;
    if (login_) {
        login.present = true;
        login.mode = login_->mode();
        login.inFlight = login_->inFlight();
        login.legalHolds = login_->legalConditionHolds();
    }
    const OnboardingFlow::PrimaryButton look = flow_.primaryButton(login);
    primary_->setVisible(look.visible);
    if (!look.visible)
        return;
    if (primary_->text() != look.title || !primary_->brandedTitle()) {
        primary_->setText(look.title);
        QuorrinBrand::stylePrimaryButton(primary_, 32);
    }
    primary_->setEnabled(look.enabled);
    if (flow_.current() == OnboardingScreen::login)
        setWindowTitle(flow_.windowTitle(login.mode));
}

void OnboardingWindow::primaryTapped() {
    if (flow_.primarySubmitsLogin()) {
        if (login_)
            login_->submit();
        return;
    }
    advanceFromCurrentScreen();
}

void OnboardingWindow::advanceFromCurrentScreen() {
    const OnboardingFlow::Advance next = flow_.advance();
    switch (next.kind) {
    case OnboardingFlow::Forward::stay:
        return;
    case OnboardingFlow::Forward::render:
        render(next.next);
        return;
    case OnboardingFlow::Forward::complete:
        complete();
        return;
    }
}

void OnboardingWindow::backTapped() {
    if (const auto target = flow_.backTarget())
        render(*target);
}

void OnboardingWindow::skipTapped() {
    if (const auto target = flow_.skip())
        render(*target);
}

void OnboardingWindow::stopScreenWork() {
    if (capture_)
        capture_->stopPolling();
    keyMonitor_.reset();
}

void OnboardingWindow::complete() {
    flow_.complete(close_ && close_->consentSwitch() ? close_->consentSwitch()->isOn()
                                                     : AnalyticsConsent::snapshot().granted);
    stopScreenWork();
    hide();
    finish();
}

void OnboardingWindow::finishAfterAuth() {
    if (!flow_.completed()) {
        advanceFromCurrentScreen();
        return;
    }
    stopScreenWork();
    Logger::log(QStringLiteral("re-auth complete; finishing without re-running onboarding"));
    hide();
    finish();
}

void OnboardingWindow::finish() {
    if (finished_)
        return;
    finished_ = true;
    if (onFinish)
        onFinish();
}

void OnboardingWindow::closeEvent(QCloseEvent* event) {
    flow_.logClosedWithoutCompletion();
    stopScreenWork();
    event->ignore();
    hide();
    finish();
}

void OnboardingWindow::present() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    QPointer<OnboardingWindow> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        const bool visible = self->isVisible();
        const bool key = self->isActiveWindow();
        const qulonglong number = self->windowHandle() ? qulonglong(self->winId()) : 0;
        Logger::log(QStringLiteral("onboarding window visible=") + boolText(visible) +
                    QStringLiteral(" key=") + boolText(key) + QStringLiteral(" number=") +
                    QString::number(number));
    });
}
