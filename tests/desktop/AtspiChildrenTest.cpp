// Children read in one call and one by one, and reads asked for ahead, against a small application
// on the test desktop's accessibility bus that answers AT-SPI itself: with the one-call method, and
// without it.
#include "DesktopSupport.h"

#include "Platform/accessibility/AtspiAccessibility.h"
#include "transcript/TranscriptAXReader.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

// The fake application (tests/desktop/fixtures/atspi_fake_app.cc).
class FakeApp {
public:
    explicit FakeApp(bool refuseChildren) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(ATSPI_FAKE_APP_PATH),
                       refuseChildren ? QStringList{QStringLiteral("--refuse-children")} : QStringList{});
        if (process_.waitForStarted(10000))
            pid_ = readLine(QStringLiteral("ready")).section(QLatin1Char(' '), 1).toInt();
    }
    ~FakeApp() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("quit\n");
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    pid_t pid() const { return pid_; }
    // How often it was asked for children in one call, and for one child.
    std::pair<int, int> calls() {
        const Counts all = counts();
        return {all.children, all.childAtIndex};
    }
    struct Counts {
        int children = -1;
        int childAtIndex = -1;
        int name = -1; // Get of the name
        int text = -1; // GetText
    };
    Counts counts() {
        process_.write("calls\n");
        const QStringList parts = readLine(QStringLiteral("calls")).split(QLatin1Char(' '));
        auto at = [&](int i) { return parts.value(i, QStringLiteral("-1")).toInt(); };
        return {at(1), at(2), at(3), at(4)};
    }

private:
    QString readLine(const QString& prefix) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            process_.waitForReadyRead(50);
        }
        return {};
    }

    QProcess process_;
    pid_t pid_ = 0;
};

QStringList titles(Accessibility& ax, const std::vector<AXElement>& elements) {
    QStringList out;
    for (const AXElement& e : elements)
        out << textAttribute(ax, e, QStringLiteral("AXTitle"));
    return out;
}

class AtspiChildrenTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (auto missing = missingComponent())
            GTEST_SKIP() << "the test desktop is incomplete: " << missing->toStdString();
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
        ASSERT_TRUE(ax.isProcessTrusted()) << "accessibility is not enabled on the test session";
    }

    AtspiAccessibility ax;
};

TEST_P(AtspiChildrenTest, BothRoadsHandOverTheSameChildrenAndScansFindTheSameTexts) {
    const bool refuses = GetParam();
    FakeApp app(refuses);
    ASSERT_GT(app.pid(), 0) << "the fake application did not come up";
    AXElement application;
    ASSERT_TRUE(waitUntil(
        [&] {
            application = ax.application(app.pid());
            return !application.busName().isEmpty();
        },
        10s))
        << "the fake application never reached the accessibility bus";
    const auto window = ax.copyAttributeValue(application, QStringLiteral("AXFocusedWindow"));
    ASSERT_TRUE(window.ok()) << toCode(window.error);
    const AXElement frame = *window.value.element();
    EXPECT_EQ(textAttribute(ax, frame, QStringLiteral("AXTitle")), QStringLiteral("Fake window"));

    // The whole list at once, and the count and runs the transcript reader asks for.
    const auto top = ax.copyAttributeValue(frame, QStringLiteral("AXChildren"));
    ASSERT_TRUE(top.ok()) << toCode(top.error);
    const std::vector<AXElement> children = top.value.list().value_or(std::vector<AXElement>{});
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(titles(ax, children), (QStringList{QString(), QStringLiteral("ready")}));
    const AXElement transcript = children[0];
    const auto count = ax.attributeValueCount(transcript, QStringLiteral("AXChildren"));
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(count.value, 20);
    const auto first = ax.copyAttributeValues(transcript, QStringLiteral("AXChildren"), 0, 16);
    const auto rest = ax.copyAttributeValues(transcript, QStringLiteral("AXChildren"), 16, 16);
    ASSERT_TRUE(first.ok() && rest.ok());
    ASSERT_EQ(first.value.size(), 16u);
    ASSERT_EQ(rest.value.size(), 4u);
    EXPECT_EQ(textAttribute(ax, first.value[0], QStringLiteral("AXTitle")), QStringLiteral("message 0"));
    EXPECT_EQ(textAttribute(ax, rest.value[3], QStringLiteral("AXTitle")), QStringLiteral("message 19"));
    EXPECT_EQ(ax.attributeValueCount(transcript, QStringLiteral("AXChildren")).value, 20);
    // Elements handed over either way are the same elements.
    const auto whole = ax.copyAttributeValue(transcript, QStringLiteral("AXChildren")).value.list();
    ASSERT_TRUE(whole);
    EXPECT_EQ((*whole)[17], rest.value[1]);
    EXPECT_EQ(textAttribute(ax, rest.value[1], QStringLiteral("AXRole")), QStringLiteral("AXStaticText"));

    TranscriptAXReader reader(std::shared_ptr<Accessibility>(&ax, [](Accessibility*) {}));
    const auto scan =
        reader.scanWindow(frame, {{QStringLiteral("sent"), QStringLiteral("message 7")}}, {}, {});
    EXPECT_TRUE(scan.complete) << scan.fault.toStdString();
    ASSERT_EQ(scan.hits.count(QStringLiteral("sent")), 1u);
    EXPECT_EQ(scan.hits.at(QStringLiteral("sent")).staticNodes.size(), 1u);
    EXPECT_EQ(scan.identities.size(), 21u); // the 20 messages and the status

    const auto [inOneCall, oneByOne] = app.calls();
    if (refuses) {
        // Refused once, then never asked again.
        EXPECT_EQ(inOneCall, 1);
        EXPECT_GT(oneByOne, 20);
    } else {
        EXPECT_GT(inOneCall, 3);
        EXPECT_EQ(oneByOne, 0);
    }
}

// Reads asked for ahead come in one wait and answer the reads that follow, once, whichever road the
// children take.
TEST_P(AtspiChildrenTest, ReadsAskedForAheadAnswerTheReadsThatFollowOnce) {
    const bool refuses = GetParam();
    FakeApp app(refuses);
    ASSERT_GT(app.pid(), 0) << "the fake application did not come up";
    AXElement application;
    ASSERT_TRUE(waitUntil(
        [&] {
            application = ax.application(app.pid());
            return !application.busName().isEmpty();
        },
        10s));
    ASSERT_TRUE(ax.readsAhead());
    const AXElement frame = ax.copyAttributeValue(application, QStringLiteral("AXFocusedWindow"))
                                .value.element()
                                .value_or(AXElement());
    const auto top = ax.copyAttributeValue(frame, QStringLiteral("AXChildren")).value.list();
    ASSERT_TRUE(top && !top->empty());
    const AXElement transcript = top->front();
    const std::vector<AXElement> labels = ax.copyAttributeValue(transcript, QStringLiteral("AXChildren"))
                                              .value.list()
                                              .value_or(std::vector<AXElement>{});
    ASSERT_EQ(labels.size(), 20u);
    for (const AXElement& label : labels) // a reader knows what it reads before it reads ahead
        ASSERT_EQ(textAttribute(ax, label, QStringLiteral("AXRole")), QStringLiteral("AXStaticText"));

    std::vector<AXRead> reads;
    const std::vector<AXElement> first(labels.begin(), labels.begin() + 4);
    for (const AXElement& label : first)
        for (const char* attribute : {"AXValue", "AXTitle", "AXDescription"})
            reads.push_back({label, QString::fromLatin1(attribute)});
    reads.push_back({transcript, QStringLiteral("AXChildren")});
    reads.push_back({frame, QStringLiteral("AXValue")}); // it has no text: its own read tells
    const auto before = app.counts();
    const auto answers = ax.readAhead(reads);
    const auto after = app.counts();
    ASSERT_EQ(answers.size(), reads.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(answers[3 * i].value.text(), QStringLiteral("message %1").arg(i));
        EXPECT_EQ(answers[3 * i + 1].value.text(), QStringLiteral("message %1").arg(i));
        EXPECT_EQ(answers[3 * i + 2].value.text(), QString());
    }
    EXPECT_EQ(answers[12].ok(), !refuses) << "a list comes ahead only in one call";
    if (!refuses) {
        EXPECT_EQ(answers[12].value.list().value_or(std::vector<AXElement>{}), labels);
    }
    EXPECT_EQ(answers.back().error, AXError::cannotComplete);
    EXPECT_EQ(after.text - before.text, 4);
    EXPECT_EQ(after.name - before.name, 4);

    // The reads that follow are answered from what came back, without asking again.
    EXPECT_EQ(textAttribute(ax, first[2], QStringLiteral("AXValue")), QStringLiteral("message 2"));
    EXPECT_EQ(textAttribute(ax, first[2], QStringLiteral("AXTitle")), QStringLiteral("message 2"));
    EXPECT_EQ(textAttribute(ax, first[3], QStringLiteral("AXDescription")), QString());
    if (!refuses) {
        EXPECT_EQ(ax.attributeValueCount(transcript, QStringLiteral("AXChildren")).value, 20);
        EXPECT_EQ(ax.copyAttributeValues(transcript, QStringLiteral("AXChildren"), 16, 16).value,
                  std::vector<AXElement>(labels.begin() + 16, labels.end()));
    }
    const auto served = app.counts();
    EXPECT_EQ(served.text, after.text);
    EXPECT_EQ(served.name, after.name);
    EXPECT_EQ(served.children, after.children);
    // Once: a second read asks the application.
    EXPECT_EQ(textAttribute(ax, first[2], QStringLiteral("AXValue")), QStringLiteral("message 2"));
    EXPECT_EQ(app.counts().text, served.text + 1);
}

INSTANTIATE_TEST_SUITE_P(Roads, AtspiChildrenTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("OneByOne") : std::string("InOneCall");
                         });

} // namespace
