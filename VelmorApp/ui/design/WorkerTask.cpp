#include "WorkerTask.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <thread>

void runOnWorkerFor(QObject* owner, std::function<void()> work, std::function<void(std::exception_ptr)> done) {
    QPointer<QObject> self(owner);
    std::thread([self, work = std::move(work), done = std::move(done)]() mutable {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done = std::move(done), error] {
                if (self)
                    done(error);
            },
            Qt::QueuedConnection);
    }).detach();
}
