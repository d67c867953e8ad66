#pragma once

#include "Platform/languagemodel/CancellationToken.h"

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

// The on-device system language model: whether the system has one, and one response per prompt in a
// session that carries instructions and no tools. Linux has no system model; its back end reports
// itself unavailable and fails every call.

struct GenerationOptions {
    enum class Sampling { greedy, random };

    Sampling sampling = Sampling::greedy;
    std::optional<double> temperature;
    std::optional<int> maximumResponseTokens;
};

// A failure of the model itself (as opposed to the caller's handling of its reply).
class LanguageModelError : public std::runtime_error {
public:
    enum class Kind { unavailable = 0, cancelled = 1, generationFailed = 2 };

    LanguageModelError(Kind kind, const std::string& message);

    Kind kind() const { return kind_; }
    int code() const { return static_cast<int>(kind_); }

private:
    Kind kind_;
};

class SystemLanguageModel {
public:
    virtual ~SystemLanguageModel() = default;

    virtual bool isAvailable() const = 0;

    // One response to `prompt` under `instructions`. Blocks the calling thread (never the main
    // thread); a back end stops early and throws LanguageModelError::cancelled once `cancel` is set.
    virtual QString respond(const QString& instructions, const QString& prompt,
                            const GenerationOptions& options, const CancellationToken& cancel) = 0;

    // The system's default model: the installed one, else this platform's back end.
    static std::shared_ptr<SystemLanguageModel> defaultModel();
    // Installs the model that defaultModel() answers with; nullptr puts the platform's back end back.
    static void setDefaultModel(std::shared_ptr<SystemLanguageModel> model);
};

// One conversation with a model: created with the model and the instructions, no tools.
class LanguageModelSession {
public:
    struct Response {
        QString content;
    };

    LanguageModelSession(std::shared_ptr<SystemLanguageModel> model, QString instructions);

    Response respond(const QString& prompt, const GenerationOptions& options,
                     const CancellationToken& cancel = CancellationToken()) const;

private:
    std::shared_ptr<SystemLanguageModel> model_;
    QString instructions_;
};
