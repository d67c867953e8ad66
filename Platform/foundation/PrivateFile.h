#pragma once

#include <QByteArray>
#include <QString>

// Files only their owner may read (exports of raw prompts). The bytes go to a temporary file beside
// the target, created 0600, flushed to disk and renamed over the target, so a link planted at the
// path is replaced, never followed, and a failed write leaves neither a partial file nor the
// temporary one behind.
namespace PrivateFile {

// Throws std::runtime_error with the system's reason when any step fails.
void write(const QString& path, const QByteArray& data);

} // namespace PrivateFile
