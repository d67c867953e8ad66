#include "store/ScoreJson.h"

#include <QString>
#include <gtest/gtest.h>

using ScoreJson::Measures;

namespace {

// What the full parser makes of a text, as measures.
std::optional<Measures> slowMeasures(const QByteArray& json) {
    const auto object = ScoreJson::integerObject(QString::fromUtf8(json));
    if (!object)
        return std::nullopt;
    Measures out{};
    const char* keys[] = {"information_management", "task_management", "breadth_of_approach", "quantitative"};
    for (int i = 0; i < 4; ++i)
        if (object->contains(keys[i]))
            out[i] = object->value(keys[i]);
    return out;
}

} // namespace

TEST(ScoreJson, TheQuickReadAgreesWithTheFullParser) {
    const char* texts[] = {
        R"({"breadth_of_approach":3,"information_management":5,"quantitative":0,"task_management":0})",
        R"({})",
        R"(  { }  )",
        R"({"task_management":-4})",
        R"({"task_management":-0})",
        R"({ "quantitative" : 2 , "other" : 7 })",
        "{\n\t\"quantitative\":\r\n2}",
        R"({"quantitative":2,"quantitative":3})",
        R"({"quantitative":02})",
        R"({"quantitative":2.0})",
        R"({"quantitative":2.5})",
        R"({"quantitative":1e1})",
        R"({"quantitative":"2"})",
        R"({"quantitative":true})",
        R"({"quantitative":null})",
        R"({"quantitative":[2]})",
        R"({"quantitative":{"a":1}})",
        R"({"quantit\u0061tive":4})",
        R"({"quantitative":2,})",
        R"({"quantitative":2)",
        R"({"quantitative" 2})",
        R"({"quantitative":2}x)",
        R"([1,2])",
        R"(3)",
        "",
        "not json",
        R"({"quantitative":999999999})",
        R"({"quantitative":2147483648})",
        R"({"quantitative":-2147483649})",
        R"({"quantitative":12345678901234567890})",
        R"({"-":1,"":2})",
        "{\"caf\xC3\xA9\":1,\"quantitative\":5}",
        R"({"quantitative":-})",
        R"({"a":1,"a":"x"})",
        R"({"a":"x","a":1})",
    };
    for (const char* text : texts) {
        const QByteArray json(text);
        EXPECT_EQ(ScoreJson::measureScores(json), slowMeasures(json)) << text;
    }
    EXPECT_EQ(ScoreJson::measureScores(R"({"quantitative":2,"task_management":5})"),
              (Measures{std::nullopt, 5, std::nullopt, 2}));
}

TEST(ScoreJson, WrittenScoresAreClampedAndSorted) {
    EXPECT_EQ(ScoreJson::clampedText({{"quantitative", 9}, {"task_management", -1}, {"lateral", 3}}),
              R"({"breadth_of_approach":0,"information_management":0,"quantitative":5,"task_management":0})");
}
