#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>

// Blocking work that may wait a long time for the keyring or the network, each call on a thread of
// its own that nobody joins: the application's thread pools are waited for when the application
// object goes away, and a keyring that never answers must not hold the quit. The count says whether
// such work still runs, so the end of the process can leave it behind.
namespace BackgroundWork {

std::atomic<int>& inFlightCount();
inline bool inFlight() { return inFlightCount().load() > 0; }

// Runs `work` on a detached thread.
void detach(std::function<void()> work);

// The same with its result as a future; an exception of `work` becomes the future's exception.
template <typename T> QFuture<T> run(std::function<T()> work) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    detach([promise, work = std::move(work)] {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
            } else {
                promise->addResult(work());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// Calls `then` with the finished future (a result, an exception or a cancellation) on the main thread,
// unless `context` is gone by then. Unlike a continuation bound to the context, a context destroyed
// meanwhile is only skipped.
template <typename T> void whenFinished(QFuture<T> future, QObject* context, std::function<void(QFuture<T>)> then) {
    QPointer<QObject> guard(context);
    const auto hop = [guard, then](QFuture<T> finished) {
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [guard, then, finished] {
                    if (guard)
                        then(finished);
                },
                Qt::QueuedConnection);
    };
    future.then(QtFuture::Launch::Sync, hop).onCanceled([hop, future] { hop(future); });
}

} // namespace BackgroundWork
