#include "Platform/languagemodel/SystemLanguageModel.h"

#include "Platform/languagemodel/testing/ScriptedLanguageModel.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

TEST(SystemLanguageModel, LinuxHasNoSystemModel) {
    SystemLanguageModel::setDefaultModel(nullptr);
    const auto model = SystemLanguageModel::defaultModel();
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->isAvailable());
    const LanguageModelSession session(model, "instructions");
    try {
        session.respond("prompt", GenerationOptions());
        FAIL() << "expected a failure";
    } catch (const LanguageModelError& error) {
        EXPECT_EQ(error.kind(), LanguageModelError::Kind::unavailable);
    }
}

TEST(SystemLanguageModel, AnInstalledModelIsTheDefaultUntilRemoved) {
    auto scripted = std::make_shared<ScriptedLanguageModel>();
    SystemLanguageModel::setDefaultModel(scripted);
    EXPECT_EQ(SystemLanguageModel::defaultModel(), scripted);
    SystemLanguageModel::setDefaultModel(nullptr);
    EXPECT_NE(SystemLanguageModel::defaultModel(), scripted);
    EXPECT_FALSE(SystemLanguageModel::defaultModel()->isAvailable());
}

TEST(SystemLanguageModel, SessionSendsItsInstructionsWithEveryPrompt) {
    auto scripted = std::make_shared<ScriptedLanguageModel>();
    scripted->setResponder([](const ScriptedLanguageModel::Call& call) {
        return ScriptedLanguageModel::Reply::text("echo " + call.prompt);
    });
    const LanguageModelSession session(scripted, "be brief");
    GenerationOptions options;
    options.maximumResponseTokens = 12;
    EXPECT_EQ(session.respond("hello", options).content, "echo hello");
    ASSERT_EQ(scripted->calls().size(), 1);
    EXPECT_EQ(scripted->calls()[0].instructions, "be brief");
    EXPECT_EQ(scripted->calls()[0].options.maximumResponseTokens, 12);
}

TEST(ScriptedLanguageModel, HangsUntilCancelledAndFailsWhenUnavailable) {
    auto scripted = std::make_shared<ScriptedLanguageModel>();
    scripted->enqueue(ScriptedLanguageModel::Reply::hang());
    const CancellationToken cancel;
    std::thread canceller([cancel] {
        std::this_thread::sleep_for(50ms);
        cancel.cancel();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(scripted->respond("i", "p", GenerationOptions(), cancel), LanguageModelError);
    EXPECT_LT(timer.elapsed(), 2000);
    canceller.join();

    scripted->setAvailable(false);
    EXPECT_FALSE(scripted->isAvailable());
    EXPECT_THROW(scripted->respond("i", "p", GenerationOptions(), CancellationToken()), LanguageModelError);
    EXPECT_EQ(scripted->finishedCalls(), 2);
}
