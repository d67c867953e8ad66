#pragma once

#include <QString>

#include <array>
#include <optional>

// Where capture happens: the client app in front, the chat site of a browser page and the app's
// version. The key of one row of capture health counters.
struct CaptureHealthContext {
    enum class Client {
        claude,
        chatgpt,
        codex,
        conductor,
        chrome,
        safari,
        firefox,
        arc,
        cursor,
        vscode,
        windsurf,
        zed,
        terminal,
        otherSupported,
        unknown,
    };
    enum class Site { chatgpt, claude, gemini, perplexity, otherSupported, unknown };

    static constexpr std::array<Client, 15> allClients{
        Client::claude,   Client::chatgpt, Client::codex,    Client::conductor,      Client::chrome,
        Client::safari,   Client::firefox, Client::arc,      Client::cursor,         Client::vscode,
        Client::windsurf, Client::zed,     Client::terminal, Client::otherSupported, Client::unknown};
    static constexpr std::array<Site, 6> allSites{Site::chatgpt,    Site::claude,         Site::gemini,
                                                  Site::perplexity, Site::otherSupported, Site::unknown};

    Client client = Client::unknown;
    Site site = Site::unknown;
    std::optional<QString> targetAppVersion;

    CaptureHealthContext() = default;
    // Keeps the version only when safeVersion accepts it.
    CaptureHealthContext(Client client, Site site,
                         const std::optional<QString>& targetAppVersion = std::nullopt);

    // Client unknown, site unknown, no version.
    static CaptureHealthContext unknownContext() { return {}; }

    // Exact, case-sensitive; never answers unknown.
    static Client knownClient(const QString& bundleID);
    // Case-insensitive, the host itself or any subdomain; never answers unknown.
    static Site supportedSite(const QString& host);
    // The version unchanged when it is a short plain dotted number, otherwise none.
    static std::optional<QString> safeVersion(const std::optional<QString>& version);

    static QString toString(Client client);
    static QString toString(Site site);
    static std::optional<Client> clientFromString(const QString& raw);
    static std::optional<Site> siteFromString(const QString& raw);

    friend bool operator==(const CaptureHealthContext&, const CaptureHealthContext&) = default;
    friend bool operator<(const CaptureHealthContext& a, const CaptureHealthContext& b) {
        if (a.client != b.client)
            return a.client < b.client;
        if (a.site != b.site)
            return a.site < b.site;
        return a.targetAppVersion < b.targetAppVersion;
    }
};
