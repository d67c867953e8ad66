#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"
#include "transcript/ChromeAXAdapter.h"

#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace ChromeAXAdapter;

namespace {

constexpr pid_t chromePid = 5151;

// Standard error of this process, caught in a file while it lives.
class CapturedStandardError {
public:
    CapturedStandardError() {
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    ~CapturedStandardError() { restore(); }
    QString text() {
        restore();
        QFile read(file_.fileName());
        read.open(QIODevice::ReadOnly);
        return QString::fromUtf8(read.readAll());
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

class ChromeAXProbeTest : public ::testing::Test {
public:
    ChromeAXProbeTest() {
        resetForTesting();
        app = ax->addApplication(chromePid);
        window = ax->addElement(app, QStringLiteral("AXWindow"));
        ax->setAttribute(app, QStringLiteral("AXFocusedWindow"), window);
        document = ax->addElement(window, QStringLiteral("AXWebArea"));
        ax->setAttribute(document, QStringLiteral("AXURL"), QUrl(QStringLiteral("https://claude.ai/new")));
        composer = ax->addElement(document, QStringLiteral("AXTextArea"));
        ax->setAttribute(composer, QStringLiteral("AXValue"), QStringLiteral("draft"));
        ax->setWriteResult(app, QStringLiteral("AXManualAccessibility"), AXError::attributeUnsupported);
        ax->setWriteResult(app, QStringLiteral("AXEnhancedUserInterface"), AXError::attributeUnsupported);
        front(QStringLiteral("com.google.Chrome"));
        Environment env;
        env.accessibility = ax;
        env.workspace = workspace;
        env.config = &config;
        env.now = [this] { return clock; };
        env.sleep = [this](double seconds) {
            clock = clock.addMSecs(qint64(seconds * 1000));
            if (onSleep)
                onSleep();
        };
        setEnvironment(env);
        QFile::remove(Logger::fileURL());
    }
    ~ChromeAXProbeTest() override {
        setEnvironment({});
        resetForTesting();
    }
    void front(const std::optional<QString>& bundleID) {
        workspace->setFrontmost(
            RunningApplication{chromePid, bundleID, QStringLiteral("Browser"), QString()});
    }
    QStringList probeLines() {
        QFile file(Logger::fileURL());
        QStringList found;
        if (file.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
                if (line.contains(QStringLiteral("ChromeAXAdapter probe")))
                    found << line.mid(line.indexOf(QStringLiteral("] ")) + 2);
        return found;
    }

    TempRoot root;
    std::shared_ptr<ScriptedAccessibility> ax = std::make_shared<ScriptedAccessibility>();
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    Config config{Config::Values::compiledDefaults()};
    QDateTime clock = QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);
    std::function<void()> onSleep;
    AXElement app, window, document, composer;
};

} // namespace

TEST_F(ChromeAXProbeTest, RefusalsGoToStandardErrorAlone) {
    struct Row {
        const char* name;
        std::function<void(ChromeAXProbeTest&)> arrange;
        QString line;
    };
    const std::vector<Row> rows{
        {"not trusted", [](ChromeAXProbeTest& t) { t.ax->setTrusted(false); },
         "ChromeAXAdapter probe failed: app is not trusted for Accessibility\n"},
        {"nothing in front", [](ChromeAXProbeTest& t) { t.workspace->setFrontmost(std::nullopt); },
         "ChromeAXAdapter probe failed: frontmost app is not supported Chrome\n"},
        {"Chromium in front", [](ChromeAXProbeTest& t) { t.front(QStringLiteral("org.chromium.Chromium")); },
         "ChromeAXAdapter probe failed: frontmost app is not supported Chrome\n"},
        {"Chrome Dev in front",
         [](ChromeAXProbeTest& t) { t.front(QStringLiteral("com.google.Chrome.dev")); },
         "ChromeAXAdapter probe failed: frontmost app is not supported Chrome\n"},
        {"no identity", [](ChromeAXProbeTest& t) { t.front(std::nullopt); },
         "ChromeAXAdapter probe failed: frontmost app is not supported Chrome\n"},
        {"supported, not allowlisted",
         [](ChromeAXProbeTest& t) { t.front(QStringLiteral("com.google.Chrome.beta")); },
         "ChromeAXAdapter probe failed: com.google.Chrome.beta is not allowlisted\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ax->setTrusted(true);
        front(QStringLiteral("com.google.Chrome"));
        row.arrange(*this);
        CapturedStandardError captured;
        const int status = runProbe();
        EXPECT_EQ(status, 2);
        EXPECT_EQ(captured.text(), row.line);
        EXPECT_TRUE(probeLines().isEmpty());
    }
}

TEST_F(ChromeAXProbeTest, AReadableComposerThenTheDormancyWatch) {
    ax->setFocusedElement(app, composer);
    int sleepsSeen = 0;
    onSleep = [&] {
        // The tree goes dormant during the third step of the watch.
        if (++sleepsSeen == 3)
            ax->setAttribute(app, QStringLiteral("AXFocusedUIElement"), AXValue());
        if (sleepsSeen == 3)
            ax->setAttribute(window, QStringLiteral("AXChildren"), std::vector<AXElement>{});
    };
    EXPECT_EQ(runProbe(), 0);
    EXPECT_EQ(probeLines(),
              QStringList({
                  "ChromeAXAdapter probe: start bundle=com.google.Chrome version=? pid=5151",
                  "ChromeAXAdapter probe: focused before activation role=AXTextArea subrole= "
                  "host=claude.ai valueReadable=true",
                  "ChromeAXAdapter probe: focused recovered after 0.00s role=AXTextArea subrole= "
                  "host=claude.ai valueReadable=true",
                  "ChromeAXAdapter probe: observing dormancy for 75s",
                  "ChromeAXAdapter probe: dormancy observed=true",
              }));
    EXPECT_EQ(sleepsSeen, 3);
}

TEST_F(ChromeAXProbeTest, AComposerThatStaysAwakeIsWatchedForSeventyFiveSeconds) {
    ax->setFocusedElement(app, composer);
    const QDateTime started = clock;
    EXPECT_EQ(runProbe(), 0);
    EXPECT_EQ(probeLines().last(), QStringLiteral("ChromeAXAdapter probe: dormancy observed=false"));
    EXPECT_EQ(started.secsTo(clock), 75);
}

TEST_F(ChromeAXProbeTest, ABrowserThatNeverAnswers) {
    const QString hint =
        QStringLiteral("ChromeAXAdapter probe: browser exposes no web content to accessibility; "
                       "restart it with --force-renderer-accessibility");
    struct Row {
        const char* name;
        std::function<void(ChromeAXProbeTest&)> arrange;
        bool hinted;
    };
    const std::vector<Row> rows{
        {"no document",
         [](ChromeAXProbeTest& t) {
             t.ax->setAttribute(t.window, QStringLiteral("AXChildren"), std::vector<AXElement>{});
         },
         true},
        {"an empty document",
         [](ChromeAXProbeTest& t) {
             t.ax->setAttribute(t.document, QStringLiteral("AXChildren"), std::vector<AXElement>{});
         },
         true},
        {"no focused window",
         [](ChromeAXProbeTest& t) {
             t.ax->setAttribute(t.app, QStringLiteral("AXFocusedWindow"), AXValue());
         },
         true},
        {"content without a prompt field",
         [](ChromeAXProbeTest& t) {
             t.ax->setAttribute(t.composer, QStringLiteral("AXRole"), QStringLiteral("AXStaticText"));
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(Logger::fileURL());
        resetForTesting();
        ax->setAttribute(app, QStringLiteral("AXFocusedWindow"), window);
        ax->setAttribute(window, QStringLiteral("AXChildren"), std::vector<AXElement>{document});
        ax->setAttribute(document, QStringLiteral("AXChildren"), std::vector<AXElement>{composer});
        ax->setAttribute(composer, QStringLiteral("AXRole"), QStringLiteral("AXTextArea"));
        row.arrange(*this);
        const QDateTime started = clock;
        EXPECT_EQ(runProbe(), 1);
        const QStringList lines = probeLines();
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[1], QStringLiteral("ChromeAXAdapter probe: no focused element before activation"));
        EXPECT_EQ(lines.contains(hint), row.hinted);
        if (row.hinted) {
            EXPECT_EQ(lines[lines.size() - 2], hint);
        }
        EXPECT_EQ(lines.last(),
                  QStringLiteral("ChromeAXAdapter probe: focused element not recovered after 3.0s"));
        // Attempts start only within the first 3 s.
        EXPECT_LT(started.msecsTo(clock), 4000);
    }
}

TEST_F(ChromeAXProbeTest, AFocusedElementThatIsNotAnAllowedPromptField) {
    struct Row {
        const char* name;
        const char* role;
        std::optional<QUrl> url;
        QString line;
    };
    const std::vector<Row> rows{
        {"address bar", "AXTextField", std::nullopt,
         "ChromeAXAdapter probe: focused element is not an allowlisted prompt field role=AXTextField host=?"},
        {"text area elsewhere", "AXTextArea", QUrl(QStringLiteral("https://example.com/")),
         "ChromeAXAdapter probe: focused element is not an allowlisted prompt field role=AXTextArea "
         "host=example.com"},
        {"look-alike host", "AXTextArea", QUrl(QStringLiteral("https://notclaude.ai/")),
         "ChromeAXAdapter probe: focused element is not an allowlisted prompt field role=AXTextArea "
         "host=notclaude.ai"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(Logger::fileURL());
        ax->setAttribute(composer, QStringLiteral("AXRole"), QString::fromLatin1(row.role));
        ax->setAttribute(document, QStringLiteral("AXURL"), row.url ? AXValue(*row.url) : AXValue());
        ax->setFocusedElement(app, composer);
        EXPECT_EQ(runProbe(), 2);
        EXPECT_EQ(probeLines().last(), row.line);
    }
}
