// Children read in one call and one by one, against a small application on the test desktop's
// accessibility bus that answers AT-SPI itself: with the one-call method, and without it.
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
        process_.write("calls\n");
        const QStringList parts = readLine(QStringLiteral("calls")).split(QLatin1Char(' '));
        return {parts.value(1, QStringLiteral("-1")).toInt(), parts.value(2, QStringLiteral("-1")).toInt()};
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

INSTANTIATE_TEST_SUITE_P(Roads, AtspiChildrenTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("OneByOne") : std::string("InOneCall");
                         });

} // namespace
