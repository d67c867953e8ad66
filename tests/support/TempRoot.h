#pragma once

#include <QString>
#include <QTemporaryDir>

// Moves the program's home and configuration folders into a fresh temporary folder for its
// lifetime, and drops what the shared preferences and the log had cached.
class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    QString path() const { return dir_.path(); }
    QString dataDirectory() const;

private:
    QTemporaryDir dir_;
    QString previousRoot_;
};
