#pragma once

#include "Platform/http/HttpTransport.h"

#include <QMap>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class Config;

// The measures as the anonymous cohort service names and labels them.
namespace CohortDim {

// "breadth_of_approach" -> "breadth", "information_management" -> "info", "task_management" -> "task",
// "quantitative" -> "quant".
const QMap<QString, QString>& serverNames();
// "BREADTH", "INFORMATION", "TASK", "QUANT" by measure key.
const QMap<QString, QString>& displayNames();
// The key with the largest positive share; none when no share is above 0.
std::optional<QString> strongestDim(const QMap<QString, double>& shares);

} // namespace CohortDim

// The client of the anonymous cohort service: per-day measure shares go up, the install's
// percentile on one measure comes back, and the install's data can be deleted. Requests carry the
// install identifier, a day key and numbers only, never an account token or prompt text. Without
// a configured base URL it does nothing. Nothing is retried; every outcome ends in one log line.
class CohortClient {
public:
    struct PercentileResponse {
        int cohortSize = 0;            // 0 when the reply lacks it
        std::optional<int> percentile; // none when the reply has none or it is not an integer
        QString dim;                   // the requested dimension when the reply lacks it
        bool operator==(const PercentileResponse&) const = default;
    };

    struct Dependencies {
        const Config* config = nullptr;           // Config::shared()
        std::shared_ptr<HttpTransport> transport; // HttpTransport::shared()
    };

    static constexpr std::chrono::milliseconds submitTimeout{4'000};
    static constexpr std::chrono::milliseconds percentileTimeout{1'500};
    static constexpr std::chrono::milliseconds deleteTimeout{6'000};

    // Created on first use, from any thread; never released.
    static CohortClient& shared();

    CohortClient();
    explicit CohortClient(Dependencies dependencies);
    // Waits for the requests it started.
    ~CohortClient();
    CohortClient(const CohortClient&) = delete;
    CohortClient& operator=(const CohortClient&) = delete;

    // Start the request in the background and return at once, from any thread.
    void submit(const QString& installShareId, const QString& isoDate, const QMap<QString, double>& shares,
                int promptCount);
    void deleteAll(const QString& installShareId);
    // Blocking (worker threads only); none on any failure.
    std::optional<PercentileResponse> fetchPercentile(const QString& installShareId, const QString& isoDate,
                                                      const QString& dim);

    // Waits until the requests started so far have finished.
    void waitForBackgroundWork();

private:
    // The base URL with `segments` appended, one path component each; none without a usable base.
    std::optional<QUrl> endpoint(const QStringList& segments) const;

    const Config& config_;
    std::shared_ptr<HttpTransport> transport_;
    QThreadPool background_;
};
