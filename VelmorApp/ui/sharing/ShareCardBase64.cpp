#include "ui/sharing/ShareCardBase64.h"

#include "core/Logger.h"
#include "ui/sharing/WallShareRenderer.h"

#include <QFile>

namespace ShareCardBase64 {

std::optional<QString> read(const std::function<QString()>& render, const QString& failurePrefix) {
    QString path;
    try {
        path = render();
    } catch (const std::exception& error) {
        if (!failurePrefix.isEmpty())
            Logger::log(failurePrefix + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    QFile file(path);
    std::optional<QString> encoded;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError)
            encoded = QString::fromLatin1(bytes.toBase64());
    }
    const QString why = file.errorString();
    file.close();
    QFile::remove(path);
    if (!encoded && !failurePrefix.isEmpty())
        Logger::log(failurePrefix + why);
    return encoded;
}

} // namespace ShareCardBase64
