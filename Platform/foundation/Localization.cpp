#include "Localization.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

// ":/l10n/<language>.json" holds {"dotted.key": "translated text"}; English needs no table.
QHash<QString, QString> loadTable() {
    QHash<QString, QString> table;
    const QString language = QLocale().name().section(u'_', 0, 0);
    if (language.isEmpty() || language == QStringLiteral("en"))
        return table;
    QFile file(QStringLiteral(":/l10n/%1.json").arg(language));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    return table;
}

} // namespace

namespace L10n {

QString text(const char* key, const char* englishDefault, const char* /*comment*/) {
    static const QHash<QString, QString> table = loadTable();
    if (!table.isEmpty()) {
        auto it = table.constFind(QString::fromUtf8(key));
        if (it != table.constEnd())
            return it.value();
    }
    return QString::fromUtf8(englishDefault);
}

} // namespace L10n
