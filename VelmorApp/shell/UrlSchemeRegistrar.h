#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

class Config;

// The URL schemes the application answers: its own, and the one Google sign-in returns to.
namespace UrlSchemes {

inline const QString product = QStringLiteral("quorrin-velmorith");

// The product's scheme, then the Google callback scheme of the configured client.
QStringList ours(const Config& config);
QStringList ours();
// The one test of whether a URL's scheme is the application's (case-insensitive, as schemes are).
bool isOurs(const QString& scheme, const Config& config);
bool isOurs(const QString& scheme);

} // namespace UrlSchemes

// Makes the desktop send the application's URLs to it: a desktop entry that runs this program with
// the URL, and the user's default handler for each scheme, where no other application has it.
namespace UrlSchemeRegistrar {

inline const QString desktopFileName = QStringLiteral("com.quorrin.velmorith.desktop");

struct Locations {
    QString applicationsDirectory; // $XDG_DATA_HOME/applications
    QString mimeappsList;          // $XDG_CONFIG_HOME/mimeapps.list
};
Locations defaultLocations();

struct Outcome {
    bool desktopFileWritten = false;
    bool mimeappsWritten = false;
    QStringList takenByOthers; // schemes whose default handler is another application's
    bool failed = false;       // a file could not be written
};

// The program the desktop entry runs for `program`: in an updatable installation its "current"
// link, so an update that switches it never leaves the entry naming a removed version.
QString handlerProgram(const QString& program);
// One argument of an Exec line: quoted and escaped by the Desktop Entry rules where it needs it.
QString execArgument(const QString& argument);
// The desktop entry's text for `program` handling `schemes`.
QString desktopEntry(const QString& program, const QStringList& schemes);
// `existing` with our entry as the default of every scheme that has none or has ours; every other
// line stays as it was. `takenByOthers` (optional) gets the schemes left to another application.
QString mergedMimeapps(const QString& existing, const QStringList& schemes,
                       QStringList* takenByOthers = nullptr);

// Writes what differs from the files as they are (nothing when nothing changed). Blocking; calls
// are serialised.
Outcome registerSchemes(const QString& program, const QStringList& schemes, const Locations& locations);
// The program (the running one when empty) for the configured schemes, on a worker thread; returns
// at once.
QFuture<Outcome> registerInBackground(const QString& program = {});
// Brings the files up to date and says whether a URL of `scheme` now comes to the program (the
// running one when empty). Blocking.
bool ensureHandles(const QString& scheme, const QString& program = {});

} // namespace UrlSchemeRegistrar
