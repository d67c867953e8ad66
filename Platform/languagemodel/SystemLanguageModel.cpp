#include "SystemLanguageModel.h"

#include "Platform/foundation/BackendSlot.h"

#include <mutex>
#include <utility>

namespace {

// Linux ships no system language model.
class UnavailableSystemLanguageModel final : public SystemLanguageModel {
public:
    bool isAvailable() const override { return false; }

    QString respond(const QString&, const QString&, const GenerationOptions&,
                    const CancellationToken&) override {
        throw LanguageModelError(LanguageModelError::Kind::unavailable,
                                 "no system language model on this platform");
    }
};

BackendSlot<SystemLanguageModel, UnavailableSystemLanguageModel>& slot() {
    static BackendSlot<SystemLanguageModel, UnavailableSystemLanguageModel> backend;
    return backend;
}

} // namespace

LanguageModelError::LanguageModelError(Kind kind, const std::string& message)
    : std::runtime_error(message), kind_(kind) {}

std::shared_ptr<SystemLanguageModel> SystemLanguageModel::defaultModel() { return slot().get(); }

void SystemLanguageModel::setDefaultModel(std::shared_ptr<SystemLanguageModel> model) {
    slot().install(std::move(model));
}

LanguageModelSession::LanguageModelSession(std::shared_ptr<SystemLanguageModel> model, QString instructions)
    : model_(std::move(model)), instructions_(std::move(instructions)) {}

LanguageModelSession::Response LanguageModelSession::respond(const QString& prompt,
                                                             const GenerationOptions& options,
                                                             const CancellationToken& cancel) const {
    if (!model_)
        throw LanguageModelError(LanguageModelError::Kind::unavailable, "no language model");
    return Response{model_->respond(instructions_, prompt, options, cancel)};
}
