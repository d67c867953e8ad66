#include "WorkerTask.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

// Never destroyed: a worker may still end while the process exits.
Running& running() {
    static Running* instance = new Running;
    return *instance;
}

} // namespace

void runOnWorkerFor(QObject* owner, std::function<void()> work, std::function<void(std::exception_ptr)> done) {
    QPointer<QObject> self(owner);
    {
        std::lock_guard lock(running().mutex);
        ++running().count;
    }
    std::thread([self, work = std::move(work), done = std::move(done)]() mutable {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        work = nullptr; // what it held goes before the worker counts as ended
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done = std::move(done), error] {
                if (self)
                    done(error);
            },
            Qt::QueuedConnection);
        std::lock_guard lock(running().mutex);
        if (--running().count == 0)
            running().ended.notify_all();
    }).detach();
}

bool waitForDetachedWorkers(std::chrono::milliseconds timeout) {
    std::unique_lock lock(running().mutex);
    return running().ended.wait_for(lock, timeout, [] { return running().count == 0; });
}
