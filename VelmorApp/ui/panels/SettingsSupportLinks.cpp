// The settings page's ways out of the application: the support mail, the bug report, the legal
// documents in the browser, and the acknowledgements window.
#include "ui/panels/SettingsPanelView.h"

#include "ui/panels/AcknowledgementsWindowController.h"

#include "BuildInfo.h"
#include "Platform/foundation/Localization.h"
#include "Platform/input/Pasteboard.h"
#include "core/Legal.h"
#include "core/Logger.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QUrlQuery>

#include <algorithm>

namespace {

QString supportAddress() {
    return QString::fromUtf8(BuildInfo::supportEmail);
}

// Every character but the unreserved ones percent-encoded: a space is "%20" (never "+", which mail
// programs may read as a plus sign), a line break "%0A", "&", "=", "+" and "%" themselves encoded.
QString encodedQueryValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// One entry of the acknowledgements document: "- **Name** (note) — authors. Licence." over one or
// more lines.
struct Entry {
    QString name;
    QString licence;
    bool shipped = true;
};

std::optional<Entry> parseEntry(const QString& text) {
    static const QRegularExpression dash(QStringLiteral("\\s+\u2014\\s+"));
    const QRegularExpressionMatch split = dash.match(text);
    if (!split.hasMatch())
        return std::nullopt;
    QString head = text.left(split.capturedStart()).trimmed();
    const QString tail = text.mid(split.capturedEnd()).trimmed();
    Entry entry;
    entry.shipped = !head.contains(QStringLiteral("not shipped"));
    // The name is the bold part with what joins its pieces ("**A** and **B**"), without the note.
    const qsizetype lastBold = head.lastIndexOf(QStringLiteral("**"));
    if (lastBold < 0)
        return std::nullopt;
    head = head.left(lastBold + 2);
    entry.name = head.remove(QStringLiteral("**")).trimmed();
    // The licence is the last sentence, after the authors; a full stop inside parentheses ("D. Richard
    // Hipp", "Inc.") ends none.
    qsizetype sentence = -1;
    int depth = 0;
    for (qsizetype i = 0; i + 1 < tail.size(); ++i) {
        if (tail[i] == QLatin1Char('('))
            ++depth;
        else if (tail[i] == QLatin1Char(')'))
            depth = std::max(0, depth - 1);
        else if (depth == 0 && tail[i] == QLatin1Char('.') && tail[i + 1] == QLatin1Char(' '))
            sentence = i;
    }
    QString licence = sentence < 0 ? tail : tail.mid(sentence + 2);
    licence = licence.trimmed();
    if (licence.endsWith(QLatin1Char('.')))
        licence.chop(1);
    entry.licence = licence;
    if (entry.name.isEmpty() || entry.licence.isEmpty())
        return std::nullopt;
    return entry;
}

} // namespace

QString SettingsPanelView::acknowledgementsTooltip(const QString& markdown) {
    QStringList entries;
    QString current;
    const auto finish = [&] {
        if (const std::optional<Entry> entry = parseEntry(current); entry && entry->shipped)
            entries << entry->name + QStringLiteral(" (") + entry->licence + QLatin1Char(')');
        current.clear();
    };
    for (const QString& line : markdown.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("- "))) {
            finish();
            current = line.mid(2).trimmed();
        } else if (!current.isEmpty() && line.startsWith(QLatin1Char(' ')) && !line.trimmed().isEmpty()) {
            current += QLatin1Char(' ') + line.trimmed();
        } else {
            finish();
        }
    }
    finish();
    return L10n::text("settings.about.ack.tooltip",
                      "Open-source software included in Pondrel: %1. Click View for full license text.",
                      "Tooltip on the acknowledgements' View button; %1 = the components with their licences")
        .arg(entries.join(QStringLiteral(", ")));
}

// ---- Legal documents ------------------------------------------------------------------------------

void SettingsPanelView::openPrivacyPolicy() {
    const QUrl url = LegalVersions::privacyURL();
    services_.openURL(url);
    trackConsented(QStringLiteral("settings_privacy_opened"));
    Logger::log(QStringLiteral("settings: privacy policy opened (") + url.toString() + QLatin1Char(')'));
}

void SettingsPanelView::openTermsOfService() {
    const QUrl url = LegalVersions::termsURL();
    services_.openURL(url);
    trackConsented(QStringLiteral("settings_terms_opened"));
    Logger::log(QStringLiteral("settings: terms of service opened (") + url.toString() + QLatin1Char(')'));
}

// ---- Mail -----------------------------------------------------------------------------------------

QUrl SettingsPanelView::mailtoURL(const QString& address, const QString& subject,
                                  const std::optional<QString>& body) {
    if (address.trimmed().isEmpty())
        return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), encodedQueryValue(subject));
    if (body)
        query.addQueryItem(QStringLiteral("body"), encodedQueryValue(*body));
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address, QUrl::StrictMode);
    url.setQuery(query);
    return url.isValid() ? url : QUrl();
}

QString SettingsPanelView::bugReportBody(const QString& versionDisplay, const QString& systemName) {
    return QStringLiteral("What happened:\n\n\nWhat you expected:\n\n\nSteps to reproduce:\n\n\n---\nApp: ") +
           versionDisplay + QStringLiteral("\nLinux: ") + systemName;
}

void SettingsPanelView::openMailto(const QString& subject, const std::optional<QString>& body) {
    const QString address = supportAddress();
    const QUrl url = mailtoURL(address, subject, body);
    // No mail link, or nothing on this desktop that opens one: the user writes to the address.
    if (!url.isEmpty() && services_.openURL(url))
        return;
    pasteboard_.clear();
    pasteboard_.setString(address);
    services_.alert(L10n::text("settings.support.mailto.fail.title", "Couldn't open your mail app.",
                               "Alert title when mailto: construction fails"),
                    L10n::text("settings.support.mailto.fail.body",
                               "Email %1 directly \u2014 the address has been copied to your clipboard.",
                               "Alert body shown when mailto: fails; %1 = support email")
                        .arg(address));
}

void SettingsPanelView::emailSupportTapped() {
    const QString version =
        services_.currentVersionDisplay ? services_.currentVersionDisplay() : QStringLiteral("?");
    openMailto(QStringLiteral("Pondrel support \u2014 ") + version, std::nullopt);
    trackConsented(QStringLiteral("support_email_opened"));
    Logger::log(QStringLiteral("settings: email-support opened"));
}

void SettingsPanelView::reportIssueTapped() {
    const QString version =
        services_.currentVersionDisplay ? services_.currentVersionDisplay() : QStringLiteral("?");
    openMailto(QStringLiteral("Pondrel bug report \u2014 ") + version,
               bugReportBody(version, QSysInfo::prettyProductName()));
    trackConsented(QStringLiteral("support_report_opened"));
    Logger::log(QStringLiteral("settings: report-an-issue opened"));
}

// ---- Acknowledgements -----------------------------------------------------------------------------

void SettingsPanelView::openAcknowledgements() {
    const auto bringForward = [](QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
    };
    if (acknowledgementsController_ && acknowledgementsController_->isVisible()) {
        bringForward(acknowledgementsController_.get());
        trackConsented(QStringLiteral("settings_acknowledgements_opened"));
        return;
    }
    // A window closed earlier is replaced by a fresh one.
    acknowledgementsController_ = std::make_unique<AcknowledgementsWindowController>();
    bringForward(acknowledgementsController_.get());
    trackConsented(QStringLiteral("settings_acknowledgements_opened"));
    Logger::log(QStringLiteral("settings: acknowledgements window opened"));
}
