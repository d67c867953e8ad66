#include "HostProcess.h"
#include "Platform/singleinstance/SingleInstance.h"
#include "support/PrivateSessionBus.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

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

// A socket file that nobody listens on any more: connecting to it is refused.
bool makeDeadSocket(const QString& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    if (fd < 0 || bytes.size() >= static_cast<int>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, bytes.constData(), bytes.size());
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

// A bus address whose listener takes every connection and never says a word, the way a hung bus
// daemon does. With a full backlog instead, one connection waits in it unaccepted and any further
// connect blocks.
class SilentListener {
public:
    enum class Kind { unixAccepting, unixBacklogFull, tcpAccepting };

    SilentListener(Kind kind, const QString& tcpHost) {
        if (kind == Kind::tcpAccepting) {
            listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof address;
            if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
                listen(listener_, 16) != 0 ||
                getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
                return;
            address_ = QStringLiteral("tcp:host=%1,port=%2").arg(tcpHost).arg(ntohs(address.sin_port));
        } else {
            const QByteArray path = (folder_.path() + "/silent").toLocal8Bit();
            listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (listener_ < 0 || path.size() >= static_cast<int>(sizeof address.sun_path))
                return;
            std::memcpy(address.sun_path, path.constData(), path.size());
            const int backlog = kind == Kind::unixBacklogFull ? 0 : 16;
            if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                listen(listener_, backlog) != 0)
                return;
            if (kind == Kind::unixBacklogFull) {
                held_.push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
                if (::connect(held_.back(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                    return;
            }
            address_ = "unix:path=" + QString::fromLocal8Bit(path);
        }
        if (kind != Kind::unixBacklogFull)
            acceptor_ = std::thread([this] { acceptUntilStopped(); });
    }
    ~SilentListener() {
        stop_ = true;
        if (acceptor_.joinable())
            acceptor_.join();
        for (const int fd : held_)
            close(fd);
        if (listener_ >= 0)
            close(listener_);
    }
    QString address() const { return address_; }

private:
    void acceptUntilStopped() {
        while (!stop_) {
            pollfd ready{listener_, POLLIN, 0};
            if (poll(&ready, 1, 20) == 1) {
                const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0)
                    held_.push_back(connection); // read by nobody, answered never
            }
        }
    }

    QTemporaryDir folder_;
    int listener_ = -1;
    std::vector<int> held_; // the acceptor's own while it runs
    std::thread acceptor_;
    std::atomic<bool> stop_{false};
    QString address_;
};

TEST(NativeHostWithSilentBus, AnswersNotRunningWithinTheBound) {
    const struct {
        const char* name;
        SilentListener::Kind kind;
        QString tcpHost;
        QByteArray request;
        std::optional<QString> unknownType;
    } cases[] = {
        {"unix socket that accepts and never answers",
         SilentListener::Kind::unixAccepting,
         {},
         "{\"type\":\"desktopStatus\"}",
         std::nullopt},
        {"the prepared answer is the request's own",
         SilentListener::Kind::unixAccepting,
         {},
         "{\"type\":\"ping\"}",
         QStringLiteral("ping")},
        {"unix socket whose connect blocks",
         SilentListener::Kind::unixBacklogFull,
         {},
         "{\"type\":\"desktopStatus\"}",
         std::nullopt},
        {"tcp port that accepts and never answers", SilentListener::Kind::tcpAccepting,
         QStringLiteral("127.0.0.1"), "{\"type\":\"desktopStatus\"}", std::nullopt},
        {"tcp host name resolved to a silent port", SilentListener::Kind::tcpAccepting,
         QStringLiteral("localhost"), "{\"type\":\"desktopStatus\"}", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SilentListener listener(c.kind, c.tcpHost);
        ASSERT_FALSE(listener.address().isEmpty());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", listener.address());

        QElapsedTimer clock;
        clock.start();
        const HostRun run = runHost(frame(c.request), env);
        const qint64 elapsed = clock.elapsed();
        ASSERT_TRUE(run.finished) << run.standardError.toStdString();
        EXPECT_LT(elapsed, 1500);
        // Much sooner would mean the listener refused the host, and the case showed nothing.
        EXPECT_GE(elapsed, 900);
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.standardError.isEmpty()) << run.standardError.toStdString();

        QString problem;
        const auto reply = singleReplyFrame(run.standardOutput, &problem);
        ASSERT_TRUE(reply) << problem.toStdString();
        EXPECT_EQ(reply->value("running"), QJsonValue(false));
        EXPECT_EQ(reply->value("host"), QJsonValue("com.quorrin.pondrel"));
        EXPECT_EQ(reply->size(), c.unknownType ? 3 : 2);
        if (c.unknownType)
            EXPECT_EQ(reply->value("unknownType"), QJsonValue(*c.unknownType));
    }
}

// The host's environment for a traced run. LeakSanitizer stops the program's threads with ptrace at
// exit, which it cannot do under a tracer, so sanitized builds check leaks in the untraced runs only.
QProcessEnvironment tracedEnvironment(QProcessEnvironment environment) {
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    return environment;
}

TEST(ProcessTracer, CountsTheProcessesAProgramStarts) {
    // Without this the host's zero below would prove nothing.
    const TracedRun run = runTraced("/bin/sh", {"-c", "/bin/true; /bin/true; exit 3"}, {},
                                    QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(run.finished) << run.standardError.toStdString();
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.started, 2);
}

struct NoBusCase {
    const char* name;
    std::optional<QString> address; // "%1" stands for a folder of the test's own; nullopt: no address
    bool runtimeFolder;             // XDG_RUNTIME_DIR set to that folder (which holds no bus)
};

TEST(NativeHostWithoutBus, NotRunningAndNothingStarted) {
    // With a display set, libdbus on its own starts dbus-launch for an "autolaunch:" address or for none
    // at all, and runs the program of a "unixexec:" one; the host must start nothing, whatever it finds.
    const NoBusCase cases[] = {
        {"autolaunch address", QStringLiteral("autolaunch:"), true},
        {"autolaunch after a dead socket", QStringLiteral("unix:path=%1/dead;autolaunch:"), true},
        {"a program as the bus", QStringLiteral("unixexec:path=/bin/sh,argv1=-c,argv2=exit"), true},
        {"a dead socket", QStringLiteral("unix:path=%1/dead"), true},
        {"an address that does not parse", QStringLiteral("unix:path"), true},
        {"no address, no bus in the runtime folder", std::nullopt, true},
        {"no address, no runtime folder", std::nullopt, false},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(makeDeadSocket(folder.path() + "/dead"));
    for (const NoBusCase& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = tracedEnvironment(QProcessEnvironment::systemEnvironment());
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("XDG_RUNTIME_DIR");
        env.insert("DISPLAY", ":0");
        if (c.address)
            env.insert("DBUS_SESSION_BUS_ADDRESS", QString(*c.address).replace("%1", folder.path()));
        if (c.runtimeFolder)
            env.insert("XDG_RUNTIME_DIR", folder.path());

        const TracedRun run = runTraced(hostProgram(), {}, frame("{\"type\":\"desktopStatus\"}"), env);
        ASSERT_TRUE(run.finished) << run.standardError.toStdString();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.started, 0);
        EXPECT_TRUE(run.standardError.isEmpty()) << run.standardError.toStdString();
        QString problem;
        const auto reply = singleReplyFrame(run.standardOutput, &problem);
        ASSERT_TRUE(reply) << problem.toStdString();
        EXPECT_EQ(reply->value("running"), QJsonValue(false));
        EXPECT_EQ(reply->size(), 2);
    }
}

// A bus where a desktop session puts it, "bus" in the runtime folder, found without an address. The
// folder's name needs escaping in a bus address.
class RuntimeFolderBus {
public:
    RuntimeFolderBus() {
        runtime_ = dir_.path() + "/run time,1";
        QDir().mkpath(runtime_);
        QByteArray escaped;
        for (const char c : (runtime_ + "/bus").toUtf8()) {
            if (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_/.\\*", c))
                escaped += c;
            else
                escaped += '%' + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
        }
        QFile config(dir_.path() + "/bus.conf");
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write("<busconfig><type>session</type><listen>unix:path=" + escaped +
                     "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
                     "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
        config.close();
        daemon_.setStandardErrorFile(QProcess::nullDevice());
        daemon_.start("dbus-daemon",
                      {"--config-file=" + config.fileName(), "--nofork", "--nopidfile", "--print-address=1"});
        if (daemon_.waitForStarted(5000)) {
            while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
            }
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~RuntimeFolderBus() {
        daemon_.terminate();
        if (!daemon_.waitForFinished(2000))
            daemon_.kill();
        daemon_.waitForFinished(2000);
    }
    QString runtimeFolder() const { return runtime_; }
    QString address() const { return address_; }

private:
    QTemporaryDir dir_;
    QString runtime_;
    QProcess daemon_;
    QString address_;
};

TEST_F(NativeHostProcess, FindsTheApplicationWithoutStartingAnything) {
    ASSERT_TRUE(bus_.isRunning());
    RuntimeFolderBus runtimeBus;
    ASSERT_FALSE(runtimeBus.address().isEmpty());

    QProcessEnvironment givenAddress = tracedEnvironment(bus_.environment());
    QProcessEnvironment runtimeFolder = tracedEnvironment(QProcessEnvironment::systemEnvironment());
    runtimeFolder.remove("DBUS_SESSION_BUS_ADDRESS");
    runtimeFolder.insert("XDG_RUNTIME_DIR", runtimeBus.runtimeFolder());
    const struct {
        const char* name;
        QString busAddress;
        QProcessEnvironment environment;
    } cases[] = {
        {"bus address given", bus_.address(), givenAddress},
        {"bus found in the runtime folder", runtimeBus.address(), runtimeFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = makeSessionBusSingleInstance(c.busAddress);
        ASSERT_EQ(app->claim(appBusName), SingleInstance::Claim::Claimed);
        const TracedRun run =
            runTraced(hostProgram(), {}, frame("{\"type\":\"desktopStatus\"}"), c.environment);
        ASSERT_TRUE(run.finished) << run.standardError.toStdString();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.started, 0);
        QString problem;
        const auto reply = singleReplyFrame(run.standardOutput, &problem);
        ASSERT_TRUE(reply) << problem.toStdString();
        EXPECT_EQ(reply->value("running"), QJsonValue(true));
    }
}

} // namespace
