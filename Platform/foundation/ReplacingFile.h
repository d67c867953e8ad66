#pragma once

#include <QString>

#include <cstddef>

// A file that appears at its name only once it is whole. It is written to a temporary file beside the
// name, created fresh and exclusive with mode 0600 (a shared folder such as /tmp may hold anything,
// and a link planted there is never followed), then renamed over the name, which replaces whatever
// file or link was left there. A file that is not committed is removed with its temporary file.
// One owner, any thread.
class ReplacingFile {
public:
    // `name` is a plain file name (no "/"); the temporary file is "<name>.XXXXXX" in `folder`.
    ReplacingFile(const QString& folder, const QString& name);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Whether the temporary file was created; errorString() says why not.
    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    QString path() const { return path_; }
    QString temporaryPath() const { return temporary_; }

    // Writes everything (interrupted writes resume); false with errorString() on a failure.
    bool write(const char* data, std::size_t size);
    // Closes the temporary file and renames it over the name; false with errorString() when the
    // close or the rename fails, and the temporary file is gone either way.
    bool commit();
    // Closes and removes the temporary file (nothing appears at the name).
    void abandon();

    QString errorString() const { return error_; }

private:
    void fail(const QString& what, int error);

    QString path_;
    QString temporary_;
    QString error_;
    int fd_ = -1;
};
