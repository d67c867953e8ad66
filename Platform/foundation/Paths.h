#pragma once

#include <QString>

// Where the program keeps its files. Everything derives from two roots, the home folder and the
// user's configuration folder, which tests move into a temporary folder.
namespace Paths {

QString homeDirectory();
QString configDirectory(); // the user's configuration folder (XDG), the parent of browser data folders
QString dataDirectory();   // "~/.velmor-coach"; not created here
QString preferencesDirectory();
// The user's desktop entries (XDG data folder's "applications"), where the URL handler's entry lives.
QString applicationsDirectory();

inline constexpr const char* dataDirectoryName = ".velmor-coach";

// Points the roots below `root` ("home", "config" and "data"); an empty root restores the real ones.
void setRootForTesting(const QString& root);

} // namespace Paths
