#include "AppDelegate.h"

#include "Logger.h"
#include "store/Database.h"

#include <QCoreApplication>

#include <exception>

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

void AppDelegate::applicationDidFinishLaunching() {
    Database& store = Database::shared();
    try {
        store.open();
        Logger::log(QStringLiteral("database opened at ") + store.fileURL());
    } catch (const std::exception& error) {
        // The store stays closed; the application goes on without it.
        Logger::log(QStringLiteral("database open FAILED: ") + QString::fromUtf8(error.what()));
    }
}

void AppDelegate::requestQuit() {
    Database::shared().close();
    QCoreApplication::quit();
}
