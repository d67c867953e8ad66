#include "CrashReporter.h"

#include "core/Analytics.h"
#include "core/Logger.h"
#include "Platform/foundation/Bundle.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSysInfo>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <memory>
#include <typeinfo>

namespace {

QString infoString(const char* key) {
    const QVariant value = Bundle::main().infoDictionary.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("?");
}

QString demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                          &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : name);
}

void writeDump(const std::exception_ptr& exception) {
    QString name = QStringLiteral("unknown");
    if (const std::type_info* type = abi::__cxa_current_exception_type())
        name = demangled(type->name());
    QString reason;
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
    } catch (...) {
    }

    void* frames[128];
    const int count = ::backtrace(frames, 128);
    QJsonArray symbols;
    QJsonArray addresses;
    std::unique_ptr<char*, decltype(&std::free)> names(::backtrace_symbols(frames, count), &std::free);
    for (int i = 0; i < count; ++i) {
        symbols.append(names ? QString::fromLocal8Bit(names.get()[i]) : QString());
        addresses.append(QString::number(reinterpret_cast<quintptr>(frames[i])));
    }

    const QJsonObject dump{
        {QStringLiteral("app_version"), infoString("CFBundleShortVersionString")},
        {QStringLiteral("build_number"), infoString("CFBundleVersion")},
        {QStringLiteral("call_stack"), symbols},
        {QStringLiteral("call_stack_return_addresses"), addresses},
        {QStringLiteral("exception_name"), name},
        {QStringLiteral("exception_reason"), reason},
        {QStringLiteral("os_version"), QSysInfo::prettyProductName()},
        {QStringLiteral("timestamp_iso"), Iso8601::standard().string(QDateTime::currentDateTimeUtc())},
    };
    QSaveFile file(CrashReporter::dumpURL());
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(Json::compactSorted(dump));
    file.commit();
}

[[noreturn]] void onTerminate() {
    static std::atomic<bool> entered{false};
    // A failure while writing must not bring us back here.
    if (!entered.exchange(true)) {
        if (const std::exception_ptr current = std::current_exception()) {
            try {
                writeDump(current);
            } catch (...) {
            }
        }
    }
    // The dump above already tells of this crash; the analytics client's signal capture must not
    // report the abort below a second time.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

void flushPriorIfPresent(Analytics& analytics) {
    const QString path = CrashReporter::dumpURL();
    if (!QFile::exists(path))
        return;
    QFile file(path);
    QJsonParseError error{};
    const QJsonDocument document =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
    file.close();
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Logger::log(QStringLiteral("crash-reporter: prior dump unreadable; discarding"));
        QFile::remove(path);
        return;
    }
    Logger::log(QStringLiteral("crash-reporter: forwarding prior crash dump to analytics"));
    analytics.track(QStringLiteral("app_crashed"), document.object().toVariantMap());
    QFile::remove(path);
}

} // namespace

namespace CrashReporter {

QString dumpURL() {
    const QString folder = Paths::dataDirectory();
    QDir().mkpath(folder); // a failure shows up as a failed write, which is ignored
    return folder + QStringLiteral("/last-crash.json");
}

void installAndFlushPrior() { installAndFlushPrior(Analytics::shared()); }

void installAndFlushPrior(Analytics& analytics) {
    std::set_terminate(onTerminate);
    flushPriorIfPresent(analytics);
}

} // namespace CrashReporter
