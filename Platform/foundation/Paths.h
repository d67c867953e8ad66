#pragma once

#include <QString>

// Where the program keeps its files. Everything derives from two roots, the home folder and the
// user's configuration folder, which tests move into a temporary folder.
namespace Paths {

QString homeDirectory();
QString configDirectory(); // the user's configuration folder (XDG), the parent of browser data folders
QString dataDirectory();   // "~/.velmor-coach"; not created here
QString preferencesDirectory();

inline constexpr const char* dataDirectoryName = ".velmor-coach";

// Points both roots below `root` ("home" and "config"); an empty root restores the real ones.
void setRootForTesting(const QString& root);

} // namespace Paths
