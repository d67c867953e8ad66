#include "MainWindowTestSupport.h"

#include "core/DesktopReauthRequested.h"

namespace mainwindow_test {

ReauthCounter::ReauthCounter()
    : token_(NotificationCenter::shared().addObserver(desktopReauthRequested,
                                                      [this](const Notification&) { ++count; })) {}

} // namespace mainwindow_test
