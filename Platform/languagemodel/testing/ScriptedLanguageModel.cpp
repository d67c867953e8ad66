#include "ScriptedLanguageModel.h"

#include <thread>
#include <utility>

ScriptedLanguageModel::Reply ScriptedLanguageModel::Reply::text(QString content,
                                                                std::chrono::milliseconds delay) {
    Reply reply;
    reply.kind = Kind::text;
    reply.content = std::move(content);
    reply.delay = delay;
    return reply;
}

ScriptedLanguageModel::Reply ScriptedLanguageModel::Reply::fail(LanguageModelError::Kind kind) {
    Reply reply;
    reply.kind = Kind::failure;
    reply.failure = kind;
    return reply;
}

ScriptedLanguageModel::Reply ScriptedLanguageModel::Reply::hang(bool honoursCancellation,
                                                                std::chrono::milliseconds maximum) {
    Reply reply;
    reply.kind = Kind::hang;
    reply.delay = maximum;
    reply.honoursCancellation = honoursCancellation;
    return reply;
}

ScriptedLanguageModel::ScriptedLanguageModel(bool available) : available_(available) {}

void ScriptedLanguageModel::setAvailable(bool available) {
    std::lock_guard guard(mutex_);
    available_ = available;
}

void ScriptedLanguageModel::setResponder(Responder responder) {
    std::lock_guard guard(mutex_);
    responder_ = std::move(responder);
}

void ScriptedLanguageModel::enqueue(Reply reply) {
    std::lock_guard guard(mutex_);
    queue_.push_back(std::move(reply));
}

QList<ScriptedLanguageModel::Call> ScriptedLanguageModel::calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
}

int ScriptedLanguageModel::finishedCalls() const {
    std::lock_guard guard(mutex_);
    return finished_;
}

bool ScriptedLanguageModel::isAvailable() const {
    std::lock_guard guard(mutex_);
    return available_;
}

ScriptedLanguageModel::Reply ScriptedLanguageModel::nextReply(const Call& call) {
    Responder responder;
    {
        std::lock_guard guard(mutex_);
        calls_.append(call);
        if (!queue_.empty()) {
            Reply reply = std::move(queue_.front());
            queue_.pop_front();
            return reply;
        }
        responder = responder_;
    }
    if (responder)
        return responder(call);
    return Reply::fail(LanguageModelError::Kind::generationFailed);
}

QString ScriptedLanguageModel::respond(const QString& instructions, const QString& prompt,
                                       const GenerationOptions& options, const CancellationToken& cancel) {
    struct Finish {
        ScriptedLanguageModel* model;
        ~Finish() {
            std::lock_guard guard(model->mutex_);
            ++model->finished_;
        }
    } finish{this};

    if (!isAvailable())
        throw LanguageModelError(LanguageModelError::Kind::unavailable, "scripted model unavailable");
    const Reply reply = nextReply(Call{instructions, prompt, options});
    const auto cancelled = [] {
        return LanguageModelError(LanguageModelError::Kind::cancelled, "scripted model call cancelled");
    };

    switch (reply.kind) {
    case Reply::Kind::text:
        if (reply.delay.count() > 0 && cancel.waitFor(reply.delay))
            throw cancelled();
        return reply.content;
    case Reply::Kind::failure:
        throw LanguageModelError(reply.failure, "scripted model failure");
    case Reply::Kind::hang:
        if (reply.honoursCancellation) {
            if (cancel.waitFor(reply.delay))
                throw cancelled();
        } else {
            std::this_thread::sleep_for(reply.delay);
        }
        return QString();
    }
    return QString();
}
