#include "MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

bool isMainThread() {
    auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void runOnMain(std::function<void()> fn) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr)
        return; // no event loop will ever run it
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}
