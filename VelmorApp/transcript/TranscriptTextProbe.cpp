#include "TranscriptTextProbe.h"

#include "Platform/foundation/Text.h"

#include <QCryptographicHash>

namespace TranscriptTextProbe {

QString normalized(const QString& text) {
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Text::nfc(unified.trimmed());
}

QString identity(const QString& text) {
    const QByteArray digest = QCryptographicHash::hash(normalized(text).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

const QSet<QString>& readableRoles() {
    static const QSet<QString> roles{QStringLiteral("AXStaticText"), QStringLiteral("AXTextArea"),
                                     QStringLiteral("AXTextField"), QStringLiteral("AXWebArea")};
    return roles;
}

const QStringList& attributes() {
    static const QStringList names{QStringLiteral("AXValue"), QStringLiteral("AXTitle"),
                                   QStringLiteral("AXDescription")};
    return names;
}

} // namespace TranscriptTextProbe
