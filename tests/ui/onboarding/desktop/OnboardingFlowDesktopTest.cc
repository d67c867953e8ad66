// The whole onboarding flow on the test desktop, clicked and typed through XTest at the places the
// window reports over AT-SPI, as a user would: lens, chord, chip, own prompt, live rewrite, accept,
// capture, done; a new user's sign-up on the way (the password field read as a screen reader reads
// it), and the sign-in window of an onboarded user.
#include "support/AtspiReader.h"
#include "support/QtPrinting.h"

#include "Platform/input/testing/XTestDriver.h"

#include <QDBusArgument>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr uint8_t keyM = 58, keyA = 38, keySpace = 65;

// The key of a character on a US keyboard, and whether it needs Shift.
std::pair<uint8_t, bool> keyOf(QChar c) {
    static const QString rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm", "1234567890-"};
    static const int starts[] = {24, 38, 52, 10};
    if (c == u'@')
        return {11, true};
    if (c == u'.')
        return {60, false};
    const bool shifted = c.isUpper();
    for (int r = 0; r < 4; ++r)
        if (const qsizetype i = rows[r].indexOf(c.toLower()); i >= 0)
            return {uint8_t(starts[r] + i), shifted};
    return {keySpace, false};
}

uint8_t keycode(QChar c) {
    return keyOf(c).first;
}

class OnboardingFlowDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = missingTestDesktop())
            GTEST_SKIP() << missing->toStdString();
        qputenv("DISPLAY", testDisplay().toLocal8Bit());
        xtest = std::make_unique<XTestDriver>();
        ASSERT_TRUE(xtest->available());
        ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();
    }
    // Starts the probe with its data folder here, so its log can be read after it is gone.
    void launch(const QStringList& arguments = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", testDisplay());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        env.insert("ONBOARDING_PROBE_HOME", probeHome.path());
        probe.setProcessEnvironment(env);
        probe.start(ONBOARDING_PROBE_PATH, arguments);
        ASSERT_TRUE(probe.waitForStarted(5000));
        ASSERT_TRUE(await("ready"));
        const auto app = atspi.application(probe.processId());
        ASSERT_TRUE(app);
        root = *app;
    }
    // What the probe wrote to its log and to standard error.
    QString probeOutput() {
        QString text = QString::fromUtf8(probe.readAllStandardError());
        QDirIterator it(probeHome.path(), {"velmor.log"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }
    void TearDown() override {
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished(3000);
        }
    }

    std::optional<QString> await(const QString& prefix, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && probe.state() == QProcess::Running) {
            while (probe.canReadLine()) {
                const QString line = QString::fromUtf8(probe.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            probe.waitForReadyRead(100);
        }
        while (probe.canReadLine()) {
            const QString line = QString::fromUtf8(probe.readLine()).trimmed();
            if (line.startsWith(prefix))
                return line;
        }
        return std::nullopt;
    }
    // Clicks the middle of the first object named `name`.
    bool click(const QString& name) {
        const auto object = atspi.find(root, name);
        if (!object)
            return false;
        const auto at = atspi.extents(*object);
        if (!at || at->isEmpty())
            return false;
        xtest->moveTo(at->center().x(), at->center().y());
        xtest->button(1, true);
        xtest->button(1, false);
        xtest->sync();
        QThread::msleep(250);
        return true;
    }
    void chord() {
        xtest->chord({XTestDriver::ControlL, XTestDriver::ShiftL}, keyM);
        xtest->sync();
        QThread::msleep(250);
    }
    void type(const QString& text) {
        for (const QChar c : text) {
            const auto [code, shifted] = keyOf(c);
            if (shifted)
                xtest->key(XTestDriver::ShiftL, true);
            xtest->key(code, true);
            xtest->key(code, false);
            if (shifted)
                xtest->key(XTestDriver::ShiftL, false);
        }
        xtest->sync();
        QThread::msleep(250);
    }
    // The object named `name` that is a control rather than a caption or the window (whose title
    // may read the same); with `role`, of that role.
    std::optional<AtspiObject> control(const QString& name, const QString& role = {}, int timeoutMs = 10000) {
        QDeadlineTimer deadline(timeoutMs);
        do {
            if (auto found = controlBelow(root, name, role, 0))
                return found;
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        return std::nullopt;
    }
    std::optional<AtspiObject> controlBelow(const AtspiObject& object, const QString& name,
                                            const QString& role, int depth) {
        if (depth > 14)
            return std::nullopt;
        for (const AtspiObject& child : atspi.children(object)) {
            const QString childRole = atspi.roleName(child);
            if (atspi.name(child) == name && (role.isEmpty() ? !childRole.contains(QLatin1String("label")) &&
                                                                   childRole != QLatin1String("frame")
                                                             : childRole == role))
                return child;
            if (auto found = controlBelow(child, name, role, depth + 1))
                return found;
        }
        return std::nullopt;
    }
    bool press(const QString& name) {
        const auto button = control(name, QStringLiteral("push button"));
        return button && clickAt(*button);
    }
    bool clickAt(const AtspiObject& object) {
        const auto at = atspi.extents(object);
        if (!at || at->isEmpty())
            return false;
        xtest->moveTo(at->center().x(), at->center().y());
        xtest->button(1, true);
        xtest->button(1, false);
        xtest->sync();
        QThread::msleep(250);
        return true;
    }
    // Clicks the field with that caption and types into it.
    bool fillIn(const QString& caption, const QString& text) {
        const auto field = control(caption);
        if (!field || !clickAt(*field))
            return false;
        type(text);
        return true;
    }
    QString textOf(const AtspiObject& object) {
        const QDBusMessage reply = atspi.call(object, "org.a11y.atspi.Text", "GetText",
                                              {QVariant::fromValue(0), QVariant::fromValue(1000)});
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().at(0).toString()
                   : QString();
    }
    // Lens, the demo's sample through its chord, then on to the account screen.
    void walkToTheAccountScreen() {
        ASSERT_TRUE(click("Reason with the numbers"));
        ASSERT_TRUE(atspi.find(root, "Prompt")) << "the demo never showed";
        chord();
        ASSERT_TRUE(atspi.find(root, "LENS · STRATEGIC QUANTITATIVE REASONING"));
        ASSERT_TRUE(click("Continue →"));
        ASSERT_TRUE(atspi.find(root, "Create your Pondrel account.")) << "the account screen never showed";
    }

    std::unique_ptr<XTestDriver> xtest;
    AtspiReader atspi;
    QTemporaryDir probeHome;
    QProcess probe;
    AtspiObject root;
};

// The password's own characters, and every other secret of a sign-in.
const QString password = QStringLiteral("Quartz-field-77");
const QRegularExpression secrets(QStringLiteral("Quartz|field-77|access-\\d|refresh-\\d|state=|4/code"));

TEST_F(OnboardingFlowDesktop, ANewUserGoesFromALensToDone) {
    launch();
    ASSERT_TRUE(click("Reason with the numbers"));
    ASSERT_TRUE(atspi.find(root, "Prompt")) << "the demo never showed";
    chord(); // the sample through the suggested lens
    ASSERT_TRUE(atspi.find(root, "LENS · STRATEGIC QUANTITATIVE REASONING"));
    ASSERT_TRUE(click("Tasks"));
    ASSERT_TRUE(atspi.find(root, "LENS · TASK MANAGEMENT"));

    ASSERT_TRUE(click("Prompt"));
    xtest->chord({XTestDriver::ControlL}, keyA);
    type("plan the launch steps for the team");
    chord(); // the user's own prompt: the live rewrite
    ASSERT_TRUE(atspi.find(root, "Live rewrite through task_management")) << "no live rewrite shown";
    ASSERT_TRUE(click("Accept this rewrite →"));
    ASSERT_TRUE(atspi.find(root,
                           "Accepted — that's the sharper version, now in your prompt box. Ctrl+Shift+M "
                           "does this inline, in any app."));

    ASSERT_TRUE(click("Continue →")); // signed in: straight to capture
    ASSERT_TRUE(atspi.find(root, "✓ Enabled"));
    ASSERT_TRUE(click("Continue →"));
    ASSERT_TRUE(atspi.find(root, "Let's go."));
    ASSERT_TRUE(click("Done →"));
    const auto finished = await("finished");
    ASSERT_TRUE(finished);
    EXPECT_EQ(*finished, "finished completed=1 lens=quantitative");
}

} // namespace

namespace {

TEST_F(OnboardingFlowDesktop, ANewUserSignsUpOnTheWayAndThePasswordStaysUnread) {
    launch({"--account"});
    walkToTheAccountScreen();
    ASSERT_TRUE(fillIn("First name", "Nia"));
    ASSERT_TRUE(fillIn("Email", "nia@pondrel.test"));
    ASSERT_TRUE(fillIn("Password", password));

    // As a screen reader reads it: a text field that holds all 15 characters and gives away none of
    // them. Qt 6.4's bridge names the role "text" (later ones "password text").
    const auto field = control("Password");
    ASSERT_TRUE(field);
    EXPECT_TRUE(atspi.roleName(*field) == "password text" || atspi.roleName(*field) == "text")
        << atspi.roleName(*field).toStdString();
    EXPECT_EQ(atspi.property(*field, "org.a11y.atspi.Text", "CharacterCount").toInt(), password.size());
    const QString description = atspi.property(*field, "org.a11y.atspi.Accessible", "Description").toString();
    for (const QString& text : {textOf(*field), atspi.name(*field), description})
        EXPECT_FALSE(text.contains("Quartz") || text.contains("field") || text.contains("77"))
            << text.toStdString();

    // The terms first (the button waits for them), then "Create account".
    const auto legal = control("I've read and agree to the Terms of Service and Privacy Policy.");
    ASSERT_TRUE(legal);
    ASSERT_TRUE(clickAt(*legal));
    ASSERT_TRUE(press("Create account"));
    ASSERT_TRUE(atspi.find(root, "✓ Enabled")) << "no capture screen after the sign-up";
    ASSERT_TRUE(click("Continue →"));
    ASSERT_TRUE(click("Done →"));
    const auto finished = await("finished");
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->startsWith("finished completed=1 lens=quantitative signedin=nia@pondrel.test"))
        << finished->toStdString();
    EXPECT_TRUE(finished->contains("sign_in_started")) << finished->toStdString();
    EXPECT_FALSE(finished->contains("sign_in_failed")) << finished->toStdString();
    ASSERT_TRUE(probe.waitForFinished(10000));
    const QString output = probeOutput();
    EXPECT_TRUE(output.contains("onboarding: legal accepted inline on login screen")) << output.toStdString();
    EXPECT_FALSE(output.contains(secrets)) << output.toStdString();
}

TEST_F(OnboardingFlowDesktop, TheSignInWindowOfAnOnboardedUserEndsWithoutCompletion) {
    launch({"--account", "--onboarded"});
    ASSERT_TRUE(atspi.find(root, "Create your Pondrel account.")) << "not opened on the account screen";
    ASSERT_TRUE(control("Create account", "push button")) << "no \"Create account\"";
    ASSERT_TRUE(press("Already have an account? Sign in"));
    ASSERT_TRUE(atspi.find(root, "Sign in to Pondrel."));
    ASSERT_TRUE(fillIn("Email", "ada@pondrel.test"));
    ASSERT_TRUE(fillIn("Password", password));
    ASSERT_TRUE(press("Sign in"));
    const auto finished = await("finished");
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished->startsWith("finished completed=1 lens=- signedin=ada@pondrel.test hidden=1"))
        << finished->toStdString();
    EXPECT_FALSE(finished->contains("onboarding_completed")) << finished->toStdString();
    ASSERT_TRUE(probe.waitForFinished(10000));
    const QString output = probeOutput();
    EXPECT_TRUE(output.contains("re-auth complete; finishing without re-running onboarding"))
        << output.toStdString();
    EXPECT_FALSE(output.contains(secrets)) << output.toStdString();
}

} // namespace
