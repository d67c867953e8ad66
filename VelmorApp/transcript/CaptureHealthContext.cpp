#include "CaptureHealthContext.h"

#include <QStringList>

#include <utility>

namespace {

using Client = CaptureHealthContext::Client;
using Site = CaptureHealthContext::Site;

constexpr std::pair<Client, const char*> clientNames[] = {
    {Client::claude, "claude"},     {Client::chatgpt, "chatgpt"},
    {Client::codex, "codex"},       {Client::conductor, "conductor"},
    {Client::chrome, "chrome"},     {Client::safari, "safari"},
    {Client::firefox, "firefox"},   {Client::arc, "arc"},
    {Client::cursor, "cursor"},     {Client::vscode, "vscode"},
    {Client::windsurf, "windsurf"}, {Client::zed, "zed"},
    {Client::terminal, "terminal"}, {Client::otherSupported, "other_supported"},
    {Client::unknown, "unknown"},
};

constexpr std::pair<Site, const char*> siteNames[] = {
    {Site::chatgpt, "chatgpt"},
    {Site::claude, "claude"},
    {Site::gemini, "gemini"},
    {Site::perplexity, "perplexity"},
    {Site::otherSupported, "other_supported"},
    {Site::unknown, "unknown"},
};

// Bundle identifiers as the apps publish them; first match wins.
constexpr std::pair<const char*, Client> knownClients[] = {
    {"com.anthropic.claudefordesktop", Client::claude},
    {"com.anthropic.Claude", Client::claude},
    {"com.openai.chat", Client::chatgpt},
    {"com.openai.codex", Client::codex},
    {"com.conductor.app", Client::conductor},
    {"com.google.Chrome", Client::chrome},
    {"com.apple.Safari", Client::safari},
    {"org.mozilla.firefox", Client::firefox},
    {"company.thebrowser.Browser", Client::arc},
    {"com.todesktop.230313mzl4w4u92", Client::cursor},
    {"com.microsoft.VSCode", Client::vscode},
    {"com.exafunction.windsurf", Client::windsurf},
    {"dev.zed.Zed", Client::zed},
    {"com.mitchellh.ghostty", Client::terminal},
    {"com.googlecode.iterm2", Client::terminal},
    {"com.apple.Terminal", Client::terminal},
};

// The chat sites' hosts, the same values as the chat-site allowlist's entries.
constexpr std::pair<const char*, Site> knownSites[] = {
    {"chatgpt.com", Site::chatgpt},      {"chat.openai.com", Site::chatgpt},  {"claude.ai", Site::claude},
    {"gemini.google.com", Site::gemini}, {"perplexity.ai", Site::perplexity},
};

bool isHostOrSubdomain(const QString& host, const QString& base) {
    return host == base || host.endsWith(QLatin1Char('.') + base);
}

} // namespace

CaptureHealthContext::CaptureHealthContext(Client client, Site site, const std::optional<QString>& version)
    : client(client), site(site), targetAppVersion(safeVersion(version)) {}

CaptureHealthContext::Client CaptureHealthContext::knownClient(const QString& bundleID) {
    for (const auto& [identifier, client] : knownClients)
        if (bundleID == QLatin1String(identifier))
            return client;
    return Client::otherSupported;
}

CaptureHealthContext::Site CaptureHealthContext::supportedSite(const QString& host) {
    const QString lowered = host.toLower();
    for (const auto& [base, site] : knownSites)
        if (isHostOrSubdomain(lowered, QLatin1String(base)))
            return site;
    return Site::otherSupported;
}

std::optional<QString> CaptureHealthContext::safeVersion(const std::optional<QString>& version) {
    if (!version || version->size() >= 25)
        return std::nullopt;
    const QStringList pieces = version->split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (pieces.isEmpty() || pieces.size() > 4)
        return std::nullopt;
    for (const QString& piece : pieces) {
        if (piece.isEmpty() || piece.size() > 6)
            return std::nullopt;
        for (const QChar c : piece)
            if (c < u'0' || c > u'9')
                return std::nullopt;
    }
    return version;
}

QString CaptureHealthContext::toString(Client client) {
    for (const auto& [value, name] : clientNames)
        if (value == client)
            return QString::fromLatin1(name);
    return QStringLiteral("unknown");
}

QString CaptureHealthContext::toString(Site site) {
    for (const auto& [value, name] : siteNames)
        if (value == site)
            return QString::fromLatin1(name);
    return QStringLiteral("unknown");
}

std::optional<CaptureHealthContext::Client> CaptureHealthContext::clientFromString(const QString& raw) {
    for (const auto& [value, name] : clientNames)
        if (raw == QLatin1String(name))
            return value;
    return std::nullopt;
}

std::optional<CaptureHealthContext::Site> CaptureHealthContext::siteFromString(const QString& raw) {
    for (const auto& [value, name] : siteNames)
        if (raw == QLatin1String(name))
            return value;
    return std::nullopt;
}
