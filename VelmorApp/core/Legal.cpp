#include "Legal.h"

#include "BuildInfo.h"
#include "Logger.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/UserDefaults.h"

#include <QDateTime>
#include <QFile>
#include <QStringDecoder>

namespace {

const QString termsKey = QStringLiteral("legal.terms.accepted_version");
const QString privacyKey = QStringLiteral("legal.privacy.accepted_version");
const QString acceptedAtKey = QStringLiteral("legal.accepted_at");

std::optional<QString> readUtf8(const std::optional<QString>& path) {
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

namespace LegalVersions {

QUrl termsURL() {
    static const QUrl url(QString::fromLatin1(BuildInfo::webBaseURL) + QStringLiteral("/terms.html"));
    return url;
}

QUrl privacyURL() {
    static const QUrl url(QString::fromLatin1(BuildInfo::webBaseURL) + QStringLiteral("/privacy.html"));
    return url;
}

} // namespace LegalVersions

namespace LegalDocs {

QString loadMarkdown(const QString& name, const Bundle& bundle) {
    const QString md = QStringLiteral("md");
    if (auto text = readUtf8(bundle.pathForResource(name, md, QStringLiteral("Legal"))))
        return *text;
    if (auto text = readUtf8(bundle.pathForResource(name, md)))
        return *text;
    Logger::log(QStringLiteral("legal-docs: missing bundled resource ") + name +
                QStringLiteral(".md — bundle layout regression?"));
    return QStringLiteral("## ") + name +
           QStringLiteral("\n\nThis document is unavailable in the current build. Please contact ") +
           QString::fromLatin1(BuildInfo::supportEmail) + QLatin1Char('.');
}

} // namespace LegalDocs

namespace LegalAcceptance {

bool isCurrent() {
    const UserDefaults& defaults = UserDefaults::standard();
    return defaults.stringForKey(termsKey) == LegalVersions::terms &&
           defaults.stringForKey(privacyKey) == LegalVersions::privacy;
}

void record() {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.set(termsKey, LegalVersions::terms);
    defaults.set(privacyKey, LegalVersions::privacy);
    defaults.set(acceptedAtKey, Iso8601::standard().string(QDateTime::currentDateTimeUtc()));
    Logger::log(QStringLiteral("legal-acceptance: recorded terms=") + LegalVersions::terms +
                QStringLiteral(" privacy=") + LegalVersions::privacy);
}

} // namespace LegalAcceptance

