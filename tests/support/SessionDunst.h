#pragma once

#include <QString>
#include <QStringList>

// The test session's notification daemon: dunst on the test display, started again by the session
// when it dies.
namespace SessionDunst {

// What `dunstctl` prints for `arguments` (trimmed); empty when it does not answer within 5 s.
QString ctl(const QStringList& arguments);

// Whether the daemon holds its bus name, waiting up to 5 s for one that is starting again; when it
// does, everything it shows and keeps is cleared first.
bool readyAndCleared();

} // namespace SessionDunst
