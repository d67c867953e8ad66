#include "RunLoopPump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace RunLoopPump {

void runWhilePumping(const std::function<void()>& work) {
    // Runners start before any application object exists; the event loop needs one.
    static int argc = 1;
    static char name[] = "Pondrel";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr)
        application = std::make_unique<QCoreApplication>(argc, argv);

    std::atomic<bool> done{false};
    std::exception_ptr failure; // written by the worker before `done`
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true, std::memory_order_release);
    });
    while (!done.load(std::memory_order_acquire)) {
        QEventLoop step;
        QTimer::singleShot(50, &step, &QEventLoop::quit);
        step.exec();
    }
    worker.join();
    // What the work queued for the main thread at its very end still runs before the runner returns.
    QCoreApplication::processEvents();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace RunLoopPump
