#pragma once

#include "Platform/languagemodel/SystemLanguageModel.h"

#include <QList>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

// A language model for tests that answers as a scripted model would: a reply text (possibly after a
// delay), a failure, or no answer at all (until cancelled, or ignoring cancellation for a while).
// Replies come from the queue first, then from the responder; every call is recorded.
class ScriptedLanguageModel final : public SystemLanguageModel {
public:
    struct Call {
        QString instructions;
        QString prompt;
        GenerationOptions options;
    };

    struct Reply {
        enum class Kind { text, failure, hang };

        Kind kind = Kind::text;
        QString content;
        LanguageModelError::Kind failure = LanguageModelError::Kind::generationFailed;
        std::chrono::milliseconds delay{0};
        bool honoursCancellation = true;

        static Reply text(QString content, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
        static Reply fail(LanguageModelError::Kind kind = LanguageModelError::Kind::generationFailed);
        // Answers nothing until cancelled; with honoursCancellation false it ignores cancellation and
        // returns an empty reply after `maximum`.
        static Reply hang(bool honoursCancellation = true,
                          std::chrono::milliseconds maximum = std::chrono::milliseconds(10000));
    };

    using Responder = std::function<Reply(const Call&)>;

    explicit ScriptedLanguageModel(bool available = true);

    void setAvailable(bool available);
    void setResponder(Responder responder);
    void enqueue(Reply reply);

    QList<Call> calls() const;
    int finishedCalls() const;

    bool isAvailable() const override;
    QString respond(const QString& instructions, const QString& prompt, const GenerationOptions& options,
                    const CancellationToken& cancel) override;

private:
    Reply nextReply(const Call& call);

    mutable std::mutex mutex_;
    bool available_;
    Responder responder_;
    std::deque<Reply> queue_;
    QList<Call> calls_;
    int finished_ = 0;
};
