#include "DesktopSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace desktop {

std::optional<QString> missingComponent() {
    return RequiredPrograms::missing({QStringLiteral("Xvfb"), QStringLiteral("openbox"),
                                      QStringLiteral("/usr/libexec/at-spi-bus-launcher")});
}

std::optional<QString> chromiumMissing() {
    if (auto missing = missingComponent())
        return QStringLiteral("the test desktop is incomplete: ") + *missing;
    return RequiredPrograms::missing({QStringLiteral("chromium")});
}

const std::map<QChar, uint8_t>& usKeycodes() {
    static const std::map<QChar, uint8_t> codes{
        {'q', 24}, {'w', 25}, {'e', 26}, {'r', 27}, {'t', 28}, {'y', 29}, {'u', 30}, {'i', 31}, {'o', 32},
        {'p', 33}, {'a', 38}, {'s', 39}, {'d', 40}, {'f', 41}, {'g', 42}, {'h', 43}, {'j', 44}, {'k', 45},
        {'l', 46}, {'z', 52}, {'x', 53}, {'c', 54}, {'v', 55}, {'b', 56}, {'n', 57}, {'m', 58}, {' ', 65}};
    return codes;
}

bool enterTestDisplay() {
    const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY");
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() >= timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

std::optional<AXElement> findElement(Accessibility& ax, const AXElement& root,
                                     const std::function<bool(const AXElement&)>& match, int maxDepth) {
    if (match(root))
        return root;
    if (maxDepth <= 0)
        return std::nullopt;
    const auto children = ax.copyAttributeValue(root, QStringLiteral("AXChildren"));
    if (!children.ok())
        return std::nullopt;
    for (const AXElement& child : children.value.list().value_or(std::vector<AXElement>{}))
        if (auto found = findElement(ax, child, match, maxDepth - 1))
            return found;
    return std::nullopt;
}

QString textAttribute(Accessibility& ax, const AXElement& element, const QString& attribute) {
    const auto value = ax.copyAttributeValue(element, attribute);
    return value.ok() ? value.value.text().value_or(QString()) : QString();
}

ChatFixture::ChatFixture(const QStringList& extraEnvironment) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    for (const QString& pair : extraEnvironment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral(CHAT_FIXTURE_PATH), {});
    if (!process_.waitForStarted(10000))
        return;
    if (!readUntil(QStringLiteral("ready"), std::chrono::seconds(15)))
        pid_ = 0;
}

ChatFixture::~ChatFixture() {
    if (process_.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process_.processId()), SIGCONT);
    process_.write("quit\n");
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool ChatFixture::readUntil(const QString& prefix, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeout.count()) {
        if (!process_.canReadLine() && !process_.waitForReadyRead(100))
            continue;
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.value(0) == QLatin1String("pid"))
                pid_ = parts.value(1).toInt();
            else if (parts.value(0) == QLatin1String("field") && parts.size() >= 6) {
                field_ = QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
                ratio_ = parts[5].toDouble();
            }
            if (line.startsWith(prefix)) {
                matched_ = line;
                return true;
            }
        }
    }
    return false;
}

bool ChatFixture::command(const QString& line) {
    process_.write((line + QLatin1Char('\n')).toUtf8());
    return readUntil(QStringLiteral("ok ") + line.section(QLatin1Char(' '), 0, 0), std::chrono::seconds(5));
}

QString ChatFixture::ask(const QString& line, const QString& answer) {
    process_.write((line + QLatin1Char('\n')).toUtf8());
    if (!readUntil(answer, std::chrono::seconds(5)))
        return {};
    const QString reply = matched_;
    readUntil(QStringLiteral("ok ") + line.section(QLatin1Char(' '), 0, 0), std::chrono::seconds(5));
    return reply;
}

} // namespace desktop
