#include "AppDelegate.h"

#include <QCoreApplication>

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

void AppDelegate::applicationDidFinishLaunching() {}

void AppDelegate::requestQuit() { QCoreApplication::quit(); }
