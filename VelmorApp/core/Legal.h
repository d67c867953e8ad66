#pragma once

#include "Platform/foundation/Bundle.h"

#include <QString>
#include <QUrl>

// Which versions of the terms and the privacy policy are current, and where they are published.
namespace LegalVersions {
inline const QString terms = QStringLiteral("2026-06-18");
inline const QString privacy = QStringLiteral("2026-06-18");
QUrl termsURL();
QUrl privacyURL();
} // namespace LegalVersions

// The legal documents and acknowledgements compiled into the program ("Legal/<name>.md").
namespace LegalDocs {
// The document's Markdown; a short placeholder (and a log line) when it is missing.
QString loadMarkdown(const QString& name, const Bundle& bundle = Bundle::main());
} // namespace LegalDocs

// Whether, and when, the user accepted the current versions.
namespace LegalAcceptance {
bool isCurrent();
void record();
} // namespace LegalAcceptance
