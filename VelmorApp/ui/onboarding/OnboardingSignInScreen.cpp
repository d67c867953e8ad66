#include "ui/onboarding/OnboardingSignInScreen.h"

#include "Platform/signin/AppleIdAuthorization.h"
#include "Platform/signin/WebAuthSession.h"
#include "Platform/foundation/Localization.h"
#include "Platform/workspace/Workspace.h"
#include "core/Analytics.h"
#include "core/Legal.h"
#include "core/Logger.h"
#include "services/AuthError.h"
#include "services/AuthManager.h"
#include "services/HistoryClient.h"
#include "store/KeychainError.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/InsetLineEdit.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/design/WorkerTask.h"
#include "ui/onboarding/OnboardingStyle.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cxxabi.h>
#include <thread>
#include <typeinfo>

namespace {

enum StatusRole { danger, muted, primary };

constexpr int wrapWidth = 480;

QString legalText() {
    return L10n::text("onboarding.login.legal",
                      "I've read and agree to the Terms of Service and Privacy Policy.",
                      "Inline Terms & Privacy acceptance on the sign-in screen");
}
QString legalRequired() {
    return L10n::text("onboarding.login.legal.required",
                      "Please accept the Terms of Service and Privacy Policy to continue.",
                      "Shown when the user tries to sign in without accepting the terms");
}

// Characters as the user sees them: grapheme clusters.
qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString demangledName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString result = status == 0 && name ? QString::fromUtf8(name) : QString::fromUtf8(type.name());
    std::free(name);
    return result;
}

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

InsetLineEdit* makeLoginField(bool secure) {
    auto* field = new InsetLineEdit;
    field->setSecure(secure);
    field->setFont(OnboardingStyle::brandFont(13));
    field->setFixedHeight(38);
    // The layer paints the surface and the rounded border; the field's own base stays clear.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    field->setAutoFillBackground(false);
    const BrandColor border = QuorrinBrand::gray300();
    OnboardingStyle::panel(field, QuorrinBrand::surface(), &border, 8);
    return field;
}

// The provider's mark: no artwork of theirs ships, so a plain "G" in the brand font stands for it.
QImage googleMark() {
    constexpr qreal side = 18, dpr = 2;
    QImage image(QSize(int(side * dpr), int(side * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(QuorrinBrand::systemFont(15, 700));
    painter.setPen(QColor(0x1A73E8));
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QStringLiteral("G"));
    return image;
}

QWidget* fieldColumn(const QString& caption, QWidget* field) {
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(
        OnboardingStyle::label(caption, OnboardingStyle::brandFont(11, 500), QuorrinBrand::gray500()));
    stack->addWidget(field);
    field->setAccessibleName(caption);
    return column;
}

QWidget* makeOrDivider() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto rule = [] {
        auto* r = new QWidget;
        r->setFixedHeight(1);
        OnboardingStyle::panel(r, QuorrinBrand::gray200(), nullptr, 0);
        return r;
    };
    line->addWidget(rule(), 1);
    auto* label =
        OnboardingStyle::label(QStringLiteral("or"), OnboardingStyle::brandFont(11), QuorrinBrand::gray500());
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(label, 0, Qt::AlignVCenter);
    line->addWidget(rule(), 1);
    return row;
}

} // namespace

OnboardingSignInScreen::OnboardingSignInScreen(const Frame& frame, Services services)
    : frame_(frame), s_(std::move(services)) {
    if (!s_.account)
        s_.account = &AuthManager::shared();
    if (!s_.analytics)
        s_.analytics = &Analytics::shared();
    if (!s_.restoreHistory)
        s_.restoreHistory = [] { HistoryClient::shared().restoreThenSync(); };
    if (!s_.workspace)
        s_.workspace = Workspace::current();
    if (!s_.legalIsCurrent)
        s_.legalIsCurrent = [] { return LegalAcceptance::isCurrent(); };
    if (!s_.recordLegal)
        s_.recordLegal = [] { LegalAcceptance::record(); };
}

OnboardingSignInScreen::~OnboardingSignInScreen() = default;

bool OnboardingSignInScreen::signedIn() const {
    return s_.account->isSignedIn() && s_.account->user().has_value();
}

QWidget* OnboardingSignInScreen::build() {
    const bool isIn = signedIn();
    legalNeeded_ = !s_.legalIsCurrent() && !isIn;
    const bool signUp = mode_ == OnboardingLoginMode::signUp;

    auto* root = new QWidget;
    auto* stack = new QVBoxLayout(root);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    auto* title = OnboardingStyle::label(
        signUp ? QStringLiteral("Create your Pondrel account.") : QStringLiteral("Sign in to Pondrel."),
        OnboardingStyle::brandFont(22, 600), QuorrinBrand::textOnLight(), wrapWidth, 2);
    title->setObjectName(QStringLiteral("loginTitle"));
    auto* subtitle =
        OnboardingStyle::label(QStringLiteral("Your session is stored in your desktop's keyring, and your "
                                              "prompt analysis stays on this computer."),
                               OnboardingStyle::brandFont(13), QuorrinBrand::textMuted(), wrapWidth, 3);
    if (isIn) {
        stack->setSpacing(14);
        stack->addWidget(title);
        stack->addWidget(subtitle);
        const QString email = s_.account->user() ? s_.account->user()->email : QString();
        status_ = OnboardingStyle::label(QStringLiteral("Signed in as ") + email,
                                         OnboardingStyle::brandFont(13, 600), QuorrinBrand::primary(),
                                         wrapWidth, 2);
        stack->addWidget(status_);
        stack->addStretch(1);
        email_ = password_ = firstName_ = lastName_ = nullptr;
        google_ = toggle_ = forgot_ = cancel_ = nullptr;
        legalSwitch_ = nullptr;
        legalLabel_ = nullptr;
        return root;
    }

    google_ = new BrandButton(QStringLiteral("Continue with Google"));
    QuorrinBrand::styleGoogleButton(google_, 40);
    google_->setImage(googleMark(), QSizeF(18, 18));
    google_->setFixedHeight(40);
    google_->setEnabled(legalConditionHolds());
    connect(google_, &QAbstractButton::clicked, this, [this] { googleSignInTapped(); });

    auto* fields = new QWidget;
    auto* fieldStack = new QVBoxLayout(fields);
    fieldStack->setContentsMargins(0, 0, 0, 0);
    fieldStack->setSpacing(10);
    firstName_ = lastName_ = nullptr;
    if (signUp) {
        firstName_ = makeLoginField(false);
        lastName_ = makeLoginField(false);
        firstName_->setText(firstNameText_);
        lastName_->setText(lastNameText_);
        connect(firstName_, &QLineEdit::textEdited, this, [this](const QString& t) { firstNameText_ = t; });
        connect(lastName_, &QLineEdit::textEdited, this, [this](const QString& t) { lastNameText_ = t; });
        auto* names = new QHBoxLayout;
        names->setSpacing(10);
        names->addWidget(fieldColumn(QStringLiteral("First name"), firstName_), 1);
        names->addWidget(fieldColumn(QStringLiteral("Last name"), lastName_), 1);
        fieldStack->addLayout(names);
    }
    email_ = makeLoginField(false);
    email_->setText(emailText_);
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(email_, &QLineEdit::textEdited, this, [this](const QString& t) { emailText_ = t; });
    fieldStack->addWidget(fieldColumn(QStringLiteral("Email"), email_));
    password_ = makeLoginField(true);
    password_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    connect(password_, &QLineEdit::returnPressed, this, [this] { submit(); });
    fieldStack->addWidget(fieldColumn(QStringLiteral("Password"), password_));

    status_ = OnboardingStyle::label(QString(), OnboardingStyle::brandFont(13), QuorrinBrand::danger(),
                                     wrapWidth, 2);
    status_->setObjectName(QStringLiteral("loginStatus"));
    // A browser never reports a closed tab: while Google waits, this ends the wait by hand.
    cancel_ = new BrandButton(QStringLiteral("Cancel"));
    QuorrinBrand::styleGhostButton(cancel_, QuorrinBrand::textMuted());
    cancel_->setVisible(googleWaiting_);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { cancelGoogleTapped(); });
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(cancel_, 0, Qt::AlignTop);

    toggle_ = new BrandButton(signUp ? QStringLiteral("Already have an account? Sign in")
                                     : QStringLiteral("Create a Pondrel account"));
    QuorrinBrand::styleGhostButton(toggle_, QuorrinBrand::primary());
    connect(toggle_, &QAbstractButton::clicked, this, [this] { toggleLoginModeTapped(); });
    forgot_ = new BrandButton(QStringLiteral("Forgot password?"));
    QuorrinBrand::styleGhostButton(forgot_, QuorrinBrand::primary());
    forgot_->setVisible(!signUp);
    connect(forgot_, &QAbstractButton::clicked, this, [this] { forgotPasswordTapped(); });

    stack->addWidget(title);
    stack->addSpacing(8 - 10);
    stack->addWidget(subtitle);
    stack->addSpacing(16 - 10);
    stack->addWidget(google_);
    stack->addSpacing(12 - 10);
    stack->addWidget(makeOrDivider());
    stack->addSpacing(12 - 10);
    stack->addWidget(fields);
    stack->addLayout(statusRow);
    legalSwitch_ = nullptr;
    legalLabel_ = nullptr;
    if (legalNeeded_)
        stack->addWidget(makeLoginLegalRow());
    stack->addWidget(forgot_, 0, Qt::AlignLeft);
    stack->addWidget(toggle_, 0, Qt::AlignLeft);
    stack->addStretch(1);

    // Keyboard order: the fields in reading order, then the buttons.
    QList<QWidget*> order;
    if (firstName_)
        order << firstName_ << lastName_;
    order << email_ << password_ << google_;
    if (legalSwitch_)
        order << legalSwitch_;
    if (!signUp)
        order << forgot_;
    order << toggle_;
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    QPointer<QWidget> first = signUp ? static_cast<QWidget*>(firstName_) : static_cast<QWidget*>(email_);
    QTimer::singleShot(0, root, [first] {
        if (first)
            first->setFocus(Qt::OtherFocusReason);
    });
    return root;
}

QWidget* OnboardingSignInScreen::makeLoginLegalRow() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    legalSwitch_ = new BrandSwitch;
    legalSwitch_->setOn(legalAccepted_);
    legalSwitch_->setAccessibleName(legalText());
    connect(legalSwitch_, &BrandSwitch::activated, this, [this] {
        if (legalSwitch_)
            loginLegalToggled(legalSwitch_->isOn());
    });
    // The text is ours: each phrase present gets its link, a missing one none.
    QString html = legalText().toHtmlEscaped();
    const auto link = [&html](const QString& phrase, const QUrl& url) {
        const qsizetype at = html.indexOf(phrase);
        if (at < 0)
            return;
        html.replace(at, phrase.size(),
                     QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration: underline;\">%3</a>")
                         .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                              QuorrinBrand::primary().light.name(), phrase));
    };
    link(QStringLiteral("Terms of Service"), LegalVersions::termsURL());
    link(QStringLiteral("Privacy Policy"), LegalVersions::privacyURL());
    legalLabel_ = new QLabel(html);
    legalLabel_->setTextFormat(Qt::RichText);
    legalLabel_->setWordWrap(true);
    legalLabel_->setFont(OnboardingStyle::brandFont(13));
    legalLabel_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    legalLabel_->setOpenExternalLinks(false);
    connect(legalLabel_, &QLabel::linkActivated, this, [this](const QString& url) {
        if (s_.workspace)
            s_.workspace->open(QUrl(url));
    });
    line->addWidget(legalSwitch_, 0, Qt::AlignVCenter);
    line->addWidget(legalLabel_, 1);
    return row;
}

void OnboardingSignInScreen::setStatus(const QString& text, int role) {
    if (!status_)
        return;
    const BrandColor& color = role == danger  ? QuorrinBrand::danger()
                              : role == muted ? QuorrinBrand::textMuted()
                                              : QuorrinBrand::primary();
    status_->setText(text, OnboardingStyle::brandFont(13, role == primary ? 600 : 400), color);
}

void OnboardingSignInScreen::showLoginError(const QString& message) {
    setStatus(message, danger);
}

void OnboardingSignInScreen::setInFlight(bool on) {
    inFlight_ = on;
    if (frame_.configurePrimaryButton)
        frame_.configurePrimaryButton();
    if (google_)
        google_->setEnabled(legalConditionHolds());
}

void OnboardingSignInScreen::toggleLoginModeTapped() {
    if (inFlight_)
        return;
    mode_ = mode_ == OnboardingLoginMode::signUp ? OnboardingLoginMode::signIn : OnboardingLoginMode::signUp;
    if (frame_.renderLogin)
        frame_.renderLogin();
}

void OnboardingSignInScreen::loginLegalToggled(bool on) {
    legalAccepted_ = on;
    if (frame_.configurePrimaryButton)
        frame_.configurePrimaryButton();
    if (google_)
        google_->setEnabled(legalConditionHolds());
}

std::pair<bool, QString> OnboardingSignInScreen::passwordStrengthMessage(const QString& password,
                                                                         const QStringList& userInputs,
                                                                         const QString& classMessage) {
    if (characterCount(password) < 12)
        return {false, QStringLiteral("Use at least 12 characters.")};
    const QString lowered = password.toLower();
    for (const QString& input : userInputs) {
        QString token;
        const auto check = [&] {
            const bool hit = characterCount(token) >= 3 && lowered.contains(token);
            token.clear();
            return hit;
        };
        for (char32_t c : input.toLower().toUcs4()) {
            if (QChar::isLetterOrNumber(c)) {
                token += QString::fromUcs4(&c, 1);
            } else if (check()) {
                return {false, QStringLiteral("Avoid using your name or email in your password.")};
            }
        }
        if (check())
            return {false, QStringLiteral("Avoid using your name or email in your password.")};
    }
    bool lower = false, upper = false, digit = false, symbol = false;
    for (char32_t c : password.toUcs4()) {
        lower |= QChar::isLower(c);
        upper |= QChar::isUpper(c);
        digit |= QChar::category(c) == QChar::Number_DecimalDigit;
        symbol |= QChar::isPunct(c) || QChar::isSymbol(c);
    }
    if (int(lower) + int(upper) + int(digit) + int(symbol) >= 3)
        return {true, QStringLiteral("Strong enough.")};
    return {false, classMessage};
}

QVariantMap OnboardingSignInScreen::signInFailureProperties(const std::exception_ptr& error,
                                                            const QString& method, const QString& mode) {
    QVariantMap properties{{QStringLiteral("method"), method}, {QStringLiteral("mode"), mode}};
    QString kind = QStringLiteral("unknown");
    try {
        std::rethrow_exception(error);
    } catch (const KeychainError& e) {
        kind = QStringLiteral("KeychainError");
        properties.insert(QStringLiteral("keychain_status"), int(e.status()));
    } catch (const std::exception& e) {
        kind = demangledName(typeid(e));
    } catch (...) {
    }
    properties.insert(QStringLiteral("error_kind"), kind);
    return properties;
}

QString OnboardingSignInScreen::failureMessage(const std::exception_ptr& error, bool signUp) {
    try {
        std::rethrow_exception(error);
    } catch (const AuthError& e) {
        switch (e.kind()) {
        case AuthError::Kind::server:
            if (!e.message().isEmpty())
                return e.message();
            break;
        case AuthError::Kind::invalidBaseURL:
            return QStringLiteral("Couldn't reach the sign-in service.");
        case AuthError::Kind::couldNotStart:
            return QStringLiteral("Couldn't start sign-in. Try again.");
        case AuthError::Kind::invalidCallback:
            return QStringLiteral("Sign-in didn't complete. Try again.");
        case AuthError::Kind::requestFailed:
            return QStringLiteral("Sign-in failed. Check your details and try again.");
        }
    } catch (...) {
    }
    return signUp ? QStringLiteral("Account creation failed. Try again.")
                  : QStringLiteral("Sign-in failed. Try again.");
}

void OnboardingSignInScreen::runOnWorker(std::function<void()> work, std::function<void(std::exception_ptr)> done) {
    // A screen gone by the answer drops the result (the stored session stays).
    runOnWorkerFor(this, std::move(work), std::move(done));
}

void OnboardingSignInScreen::submit() {
    if (inFlight_)
        return;
    const bool signUp = mode_ == OnboardingLoginMode::signUp;
    const QString email = (email_ ? email_->text() : QString()).trimmed();
    const QString first = (firstName_ ? firstName_->text() : QString()).trimmed();
    const QString last = (lastName_ ? lastName_->text() : QString()).trimmed();
    const QString password = password_ ? password_->text() : QString();
    const auto focus = [](QWidget* field) {
        if (field)
            field->setFocus(Qt::OtherFocusReason);
    };

    if (!email.contains(QLatin1Char('@')) || characterCount(email) < 3) {
        showLoginError(QStringLiteral("Enter a valid email address."));
        focus(email_);
        return;
    }
    if (signUp) {
        const auto [ok, message] = passwordStrengthMessage(password, {email, first, last});
        if (!ok) {
            showLoginError(message);
            focus(password_);
            return;
        }
    } else if (characterCount(password) < 8) {
        showLoginError(QStringLiteral("Enter your password."));
        focus(password_);
        return;
    }
    if (legalNeeded_) {
        if (!legalAccepted_) {
            showLoginError(legalRequired());
            return;
        }
        if (!s_.legalIsCurrent()) {
            s_.recordLegal();
            Logger::log(QStringLiteral("onboarding: legal accepted inline on login screen"));
        }
    }

    setInFlight(true);
    setStatus(signUp ? QStringLiteral("Creating your account…") : QStringLiteral("Signing in…"), muted);
    const QString modeName = toString(mode_);
    s_.analytics->track(QStringLiteral("sign_in_started"),
                        QVariantMap{{QStringLiteral("method"), QStringLiteral("password")},
                                    {QStringLiteral("mode"), modeName}});

    AuthManager* account = s_.account;
    auto user = std::make_shared<AuthUser>();
    runOnWorker(
        [account, user, signUp, email, password, first, last] {
            *user = signUp ? account->signUpNative(email, password, first, last, QString())
                           : account->signInNative(email, password);
        },
        [this, user, signUp, modeName](std::exception_ptr error) {
            if (!error) {
                completeSignIn(user->email);
                return;
            }
            Logger::log(
                QStringLiteral("desktop native %1 failed: %2")
                    .arg(signUp ? QStringLiteral("signup") : QStringLiteral("login"), describe(error)));
            setInFlight(false);
            s_.analytics->track(QStringLiteral("sign_in_failed"),
                                signInFailureProperties(error, QStringLiteral("password"), modeName));
            showLoginError(failureMessage(error, signUp));
        });
}

void OnboardingSignInScreen::completeSignIn(const QString& email) {
    setStatus(QStringLiteral("Signed in as ") + email, primary);
    setInFlight(false);
    s_.restoreHistory();
    if (frame_.finishAfterAuth)
        frame_.finishAfterAuth();
}

void OnboardingSignInScreen::forgotPasswordTapped() {
    const QString email = (email_ ? email_->text() : QString()).trimmed();
    if (!email.contains(QLatin1Char('@'))) {
        showLoginError(QStringLiteral("Enter your email, then choose Forgot password."));
        if (email_)
            email_->setFocus(Qt::OtherFocusReason);
        return;
    }
    setStatus(QStringLiteral("Sending reset email…"), muted);
    AuthManager* account = s_.account;
    runOnWorker(
        [account, email] { account->requestPasswordReset(email); },
        [this](std::exception_ptr error) {
            if (error)
                showLoginError(QStringLiteral(
                    "Couldn't send the reset email. Check your connection and try again in a few minutes."));
            else
                setStatus(QStringLiteral("If that email is registered, reset instructions were sent."),
                          primary);
        });
}

void OnboardingSignInScreen::googleSignInTapped() {
    runOAuthSignIn(OAuthKind::google);
}

void OnboardingSignInScreen::appleSignInTapped() {
    // No control offers it; on this system it ends as a sign-in that could not start.
    runOAuthSignIn(OAuthKind::apple);
}

void OnboardingSignInScreen::cancelGoogleTapped() {
    if (googleWaiting_)
        s_.account->cancelGoogleSignIn();
}

void OnboardingSignInScreen::setGoogleWaiting(bool waiting) {
    googleWaiting_ = waiting;
    if (cancel_)
        cancel_->setVisible(waiting);
}

void OnboardingSignInScreen::runOAuthSignIn(OAuthKind kind) {
    if (inFlight_)
        return;
    const bool google = kind == OAuthKind::google;
    const QString method = google ? QStringLiteral("google") : QStringLiteral("apple");
    if (legalNeeded_) {
        if (!legalAccepted_) {
            showLoginError(legalRequired());
            return;
        }
        if (!s_.legalIsCurrent()) {
            s_.recordLegal();
            Logger::log(QStringLiteral("onboarding: legal accepted inline on login screen"));
        }
    }
    setInFlight(true);
    setStatus(google ? QStringLiteral("Signing in with Google…") : QStringLiteral("Signing in with Apple…"),
              muted);
    setGoogleWaiting(google);
    s_.analytics->track(
        QStringLiteral("sign_in_started"),
        QVariantMap{{QStringLiteral("method"), method}, {QStringLiteral("mode"), QStringLiteral("oauth")}});
    AuthManager* account = s_.account;
    QWindow* window = frame_.window ? frame_.window->windowHandle() : nullptr;
    auto user = std::make_shared<AuthUser>();
    runOnWorker(
        [account, user, window, google] {
            *user = google ? account->signInWithGoogle(window) : account->signInWithApple(window);
        },
        [this, user, method](std::exception_ptr error) {
            setGoogleWaiting(false);
            if (!error) {
                completeSignIn(user->email);
                return;
            }
            Logger::log(QStringLiteral("desktop %1 sign-in failed: %2").arg(method, describe(error)));
            setInFlight(false);
            if (isUserCancellation(error)) {
                setStatus(QString(), muted);
                return;
            }
            s_.analytics->track(QStringLiteral("sign_in_failed"),
                                signInFailureProperties(error, method, QStringLiteral("oauth")));
            showLoginError(failureMessage(error, false));
        });
}

bool OnboardingSignInScreen::isUserCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const WebAuthSessionError& e) {
        return e.code() == WebAuthSessionError::Code::cancelledLogin;
    } catch (const AppleAuthorizationError& e) {
        return e.code() == AppleAuthorizationError::Code::canceled;
    } catch (...) {
    }
    return false;
}
