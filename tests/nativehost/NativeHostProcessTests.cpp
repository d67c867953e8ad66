#include "HostProcess.h"
#include "Platform/singleinstance/SingleInstance.h"
#include "support/PrivateSessionBus.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr const char* appBusName = "com.quorrin.velmorith";

// A payload of exactly `length` bytes that is a valid object of the given type (padded with a
// further key), so the tests can tell a payload that was read from one that was not.
QByteArray paddedRequest(const QByteArray& type, int length) {
    const QByteArray head = "{\"type\":\"" + type + "\",\"pad\":\"";
    const QByteArray tail = "\"}";
    return head + QByteArray(length - head.size() - tail.size(), 'x') + tail;
}

struct FrameCase {
    const char* name;
    QByteArray input;
    std::optional<QString> unknownType; // nullopt: the reply must not carry the key
};

std::vector<FrameCase> frameCases() {
    const QByteArray desktopStatus = "{\"type\":\"desktopStatus\"}";
    QByteArray deepArray = QByteArray(500'000, '[') + QByteArray(499'999, ']');
    return {
        {"empty input", {}, QString()},
        {"two bytes of length", QByteArray("\x05\x00", 2), QString()},
        {"length zero", lengthPrefix(0) + desktopStatus, QString()},
        {"length 1,000,000 is not read", lengthPrefix(1'000'000) + paddedRequest("desktopStatus", 1'000'000),
         QString()},
        {"length 4 GiB - 1", lengthPrefix(0xFFFFFFFFu) + desktopStatus, QString()},
        {"length 999,999 is read", frame(paddedRequest("desktopStatus", 999'999)), std::nullopt},
        {"payload cut inside the object", lengthPrefix(100) + "{\"type\":\"deskt", QString()},
        {"payload cut after a whole object", lengthPrefix(100) + desktopStatus, std::nullopt},
        {"invalid JSON", frame("{type: desktopStatus}"), QString()},
        {"invalid UTF-8", frame("{\"type\":\"desk\xff\"}"), QString()},
        {"trailing garbage", frame(desktopStatus + "x"), QString()},
        {"array", frame("[\"desktopStatus\"]"), QString()},
        {"bare string", frame("\"desktopStatus\""), QString()},
        {"deeply nested array", frame(deepArray), QString()},
        {"empty object", frame("{}"), QString()},
        {"type a number", frame("{\"type\":7}"), QString()},
        {"type a boolean", frame("{\"type\":true}"), QString()},
        {"type null", frame("{\"type\":null}"), QString()},
        {"type an object", frame("{\"type\":{\"type\":\"desktopStatus\"}}"), QString()},
        {"type an array", frame("{\"type\":[\"desktopStatus\"]}"), QString()},
        {"type in other letter case", frame("{\"type\":\"DesktopStatus\"}"), QStringLiteral("DesktopStatus")},
        {"unknown type with further keys", frame("{\"type\":\"ping\",\"a\":[1,2],\"b\":{}}"),
         QStringLiteral("ping")},
        {"escaped non-ASCII type", frame("{\"type\":\"caf\\u00e9 \\\"x\\\"\"}"),
         QStringLiteral("caf\u00e9 \"x\"")},
        {"empty type", frame("{\"type\":\"\"}"), QString()},
        {"desktopStatus with further keys", frame("{\"v\":2,\"type\":\"desktopStatus\"}"), std::nullopt},
        {"desktopStatus", frame(desktopStatus), std::nullopt},
        {"two frames back to back", frame("{\"type\":\"first\"}") + frame("{\"type\":\"second\"}"),
         QStringLiteral("first")},
    };
}

class NativeHostProcess : public ::testing::Test {
protected:
    TempRoot root_;
    PrivateSessionBus bus_;
};

TEST_F(NativeHostProcess, EveryInputGetsOneReplyFrameAndExitZero) {
    ASSERT_TRUE(bus_.isRunning());
    for (const FrameCase& c : frameCases()) {
        SCOPED_TRACE(c.name);
        const HostRun run = runHost(c.input, bus_.environment());
        ASSERT_TRUE(run.finished) << run.standardError.toStdString();
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.standardError.isEmpty()) << run.standardError.toStdString();

        QString problem;
        const auto reply = singleReplyFrame(run.standardOutput, &problem);
        ASSERT_TRUE(reply) << problem.toStdString();
        EXPECT_EQ(reply->value("running"), QJsonValue(false));
        EXPECT_EQ(reply->value("host"), QJsonValue("com.quorrin.pondrel"));
        if (c.unknownType) {
            EXPECT_EQ(reply->size(), 3);
            EXPECT_EQ(reply->value("unknownType"), QJsonValue(*c.unknownType));
        } else {
            EXPECT_EQ(reply->size(), 2);
            EXPECT_FALSE(reply->contains("unknownType"));
        }
    }
}

TEST_F(NativeHostProcess, ReplyIsCompactAndItsPrefixCountsItsBytes) {
    const HostRun run = runHost(frame("{\"type\":\"desktopStatus\"}"), bus_.environment());
    QString problem;
    const auto reply = singleReplyFrame(run.standardOutput, &problem);
    ASSERT_TRUE(reply) << problem.toStdString();
    EXPECT_EQ(run.standardOutput.size() - 4, QJsonDocument(*reply).toJson(QJsonDocument::Compact).size());
}

TEST_F(NativeHostProcess, RunningWhileTheApplicationHoldsItsBusName) {
    ASSERT_TRUE(bus_.isRunning());
    const QByteArray request = frame("{\"type\":\"desktopStatus\"}");
    auto runningAnswer = [&] {
        QString problem;
        const auto reply = singleReplyFrame(runHost(request, bus_.environment()).standardOutput, &problem);
        return reply ? reply->value("running") : QJsonValue(problem);
    };

    EXPECT_EQ(runningAnswer(), QJsonValue(false));

    auto app = makeSessionBusSingleInstance(bus_.address());
    ASSERT_EQ(app->claim(appBusName), SingleInstance::Claim::Claimed);
    EXPECT_EQ(runningAnswer(), QJsonValue(true));

    // Some other name does not count.
    app->release();
    auto other = makeSessionBusSingleInstance(bus_.address());
    ASSERT_EQ(other->claim("com.quorrin.velmorith.dev"), SingleInstance::Claim::Claimed);
    EXPECT_EQ(runningAnswer(), QJsonValue(false));
}

TEST_F(NativeHostProcess, RunningOnTheSessionBusOfTheTestSession) {
    // The session bus of the test run is shared with tests running in parallel, which may hold the name
    // too; either way the host must find an owner.
    const SingleInstance::Claim claim = SingleInstance::shared().claim(appBusName);
    ASSERT_NE(claim, SingleInstance::Claim::Unavailable);
    QString problem;
    const auto reply = singleReplyFrame(
        runHost(frame("{\"type\":\"desktopStatus\"}"), QProcessEnvironment::systemEnvironment())
            .standardOutput,
        &problem);
    ASSERT_TRUE(reply) << problem.toStdString();
    EXPECT_EQ(reply->value("running"), QJsonValue(true));
    SingleInstance::shared().release();
}

TEST_F(NativeHostProcess, NoSessionBusMeansNotRunning) {
    QTemporaryDir emptyRuntime;
    QProcessEnvironment noBus = QProcessEnvironment::systemEnvironment();
    noBus.remove("DBUS_SESSION_BUS_ADDRESS");
    noBus.remove("DISPLAY");
    noBus.insert("XDG_RUNTIME_DIR", emptyRuntime.path());
    QProcessEnvironment deadBus = noBus;
    deadBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + emptyRuntime.path() + "/nobody-listens");

    for (const auto& env : {noBus, deadBus}) {
        const HostRun run = runHost(frame("{\"type\":\"desktopStatus\"}"), env);
        ASSERT_TRUE(run.finished) << run.standardError.toStdString();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.standardError.isEmpty());
        QString problem;
        const auto reply = singleReplyFrame(run.standardOutput, &problem);
        ASSERT_TRUE(reply) << problem.toStdString();
        EXPECT_EQ(reply->value("running"), QJsonValue(false));
        EXPECT_EQ(reply->size(), 2);
    }
}

} // namespace
