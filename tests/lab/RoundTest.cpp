#include "LabFixtures.h"
#include "Platform/foundation/UserDefaults.h"
#include "lab/ThinkingLabRound.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace LabFixtures;
using Round = ThinkingLabRound;

namespace {

QJsonObject parsed(const QByteArray& data) {
    return QJsonDocument::fromJson(data).object();
}

// A well-formed stored round: two prompts, one answered and one skipped entry.
QJsonObject validRound() {
    return parsed(R"({"startedAt":"2025-03-10",
        "prompts":[{"t":1741564800.25,"im":1,"tm":2,"bo":3,"q":4},{"t":1741568400,"im":0,"tm":5,"bo":0,"q":0}],
        "entries":[{"step":0,"answer":{"kind":"mix","mix":{"im":25,"tm":25,"bo":25,"q":25}},"hit":false},{"step":1}],
        "finished":false})");
}

std::optional<Round> decodeObject(const QJsonObject& o) {
    return Round::decode(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QJsonObject withEntries(int count) {
    QJsonObject o = validRound();
    QJsonArray entries;
    for (int i = 0; i < count; ++i)
        entries.append(QJsonObject{{"step", i}});
    o["entries"] = entries;
    return o;
}

template <typename F> QJsonObject edited(F edit) {
    QJsonObject o = validRound();
    edit(o);
    return o;
}

void setPromptField(QJsonObject& o, const char* key, const QJsonValue& v) {
    QJsonArray prompts = o["prompts"].toArray();
    QJsonObject first = prompts[0].toObject();
    first[key] = v;
    prompts[0] = first;
    o["prompts"] = prompts;
}

void setAnswer(QJsonObject& o, const QJsonValue& answer) {
    QJsonArray entries = o["entries"].toArray();
    QJsonObject first = entries[0].toObject();
    first["answer"] = answer;
    entries[0] = first;
    o["entries"] = entries;
}

} // namespace

TEST(LabRound, RoundTripKeepsEverything) {
    const QList<Prompt> prompts{prompt(utc("2025-03-10T09:00:00.123Z"), 1, 2, 3, 4),
                                prompt(utc("2025-03-10T08:00:00.999Z"), 5, 0, 0, 1),
                                prompt(QDateTime::fromMSecsSinceEpoch(1, Qt::UTC), 0, 0, 0, 0)};
    Snapshot previous;
    previous.date = "2025-02-01";
    previous.count = 40;
    previous.mixPct = {{"im", 50}, {"q", 50}};
    previous.rarest = "bo";
    Round round(prompts, "2025-03-10", previous);
    EXPECT_EQ(round.startedAt, "2025-03-10");
    EXPECT_TRUE(round.entries.isEmpty());
    EXPECT_FALSE(round.finished);
    EXPECT_EQ(round.promptList(), prompts) << "order, scores and milliseconds survive seconds as a double";

    round.entries = {
        Round::Entry{0, Round::AnswerRecord(Answer::makeMix({{Lens::im, 60}, {Lens::q, 40}})), true},
        Round::Entry{1, std::nullopt, std::nullopt},
        Round::Entry{2, Round::AnswerRecord(Answer::makeScore(4)), false},
        Round::Entry{3, Round::AnswerRecord(Answer::makePair(Lens::bo, Lens::im)), true},
        Round::Entry{4, Round::AnswerRecord(Answer::makeBand(StrengthBand::strong)), false},
        Round::Entry{5, Round::AnswerRecord(Answer::makePart(DayPart::evening)), true},
        Round::Entry{6, Round::AnswerRecord(Answer::makeShape(SessionShape::fades)), false}};
    round.finished = true;
    const QByteArray data = round.encoded();
    EXPECT_FALSE(data.contains('\n')) << "compact";
    EXPECT_FALSE(data.contains("null")) << "absent optionals are left out";
    EXPECT_EQ(Round::decode(data), round);

    const QJsonObject o = parsed(data);
    EXPECT_EQ(o["prompts"].toArray()[0].toObject(),
              parsed(R"({"t":1741597200.123,"im":1,"tm":2,"bo":3,"q":4})"));
    EXPECT_EQ(o["entries"].toArray()[1].toObject(), parsed(R"({"step":1})"))
        << "a locked step carries only its step";
    EXPECT_EQ(o["entries"].toArray()[3].toObject(),
              parsed(R"({"step":3,"answer":{"kind":"pair","lens":"bo","lens2":"im"},"hit":true})"));
    EXPECT_EQ(o["previousSnapshot"].toObject(),
              parsed(R"({"date":"2025-02-01","count":40,"mixPct":{"im":50,"q":50},"rarest":"bo"})"));
    EXPECT_EQ(o["finished"], true);
}

TEST(LabRound, AnswerRecords) {
    struct Case {
        Answer answer;
        const char* json;
    };
    const std::vector<Case> cases{
        {Answer::makeMix({{Lens::im, 12.5}, {Lens::bo, 0}}), R"({"kind":"mix","mix":{"im":12.5,"bo":0}})"},
        {Answer::makeLens(Lens::tm), R"({"kind":"lens","lens":"tm"})"},
        {Answer::makeScore(5), R"({"kind":"score","score":5})"},
        {Answer::makePair(Lens::bo, Lens::im), R"({"kind":"pair","lens":"bo","lens2":"im"})"},
        {Answer::makeBand(StrengthBand::modest), R"({"kind":"band","band":"modest"})"},
        {Answer::makePart(DayPart::afternoon), R"({"kind":"part","part":"afternoon"})"},
        {Answer::makeShape(SessionShape::climbs), R"({"kind":"shape","shape":"climbs"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Round round(run(at(0), 1, 1, 1, 1, 1), "d", std::nullopt);
        round.entries = {Round::Entry{0, Round::AnswerRecord(c.answer), true}};
        const QJsonObject written =
            parsed(round.encoded())["entries"].toArray()[0].toObject()["answer"].toObject();
        EXPECT_EQ(written, parsed(c.json));
        EXPECT_EQ(Round::AnswerRecord(c.answer).answer(), c.answer);
    }

    // Records as stored, and the answers they read back as.
    struct Read {
        const char* json;
        std::optional<Answer> answer;
    };
    const std::vector<Read> reads{
        {R"({"kind":"mix"})", Answer::makeMix({})},
        {R"({"kind":"mix","mix":{"im":30,"xx":70}})", Answer::makeMix({{Lens::im, 30}})},
        {R"({"kind":"pair","lens":"bo"})", std::nullopt},
        {R"({"kind":"pair","lens":"bo","lens2":"IM"})", std::nullopt},
        {R"({"kind":"band","band":"Solid"})", std::nullopt},
        {R"({"kind":"part","part":"night"})", std::nullopt},
        {R"({"kind":"shape"})", std::nullopt},
        {R"({"kind":"lens","lens":"x"})", std::nullopt},
        {R"({"kind":"score"})", std::nullopt},
        {R"({"kind":"score","score":0})", Answer::makeScore(0)},
        {R"({"kind":"guess","lens":"im"})", std::nullopt},
        {R"({"kind":"lens","lens":"q","band":"solid"})", Answer::makeLens(Lens::q)},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.json);
        const auto round = decodeObject(edited([&](QJsonObject& o) { setAnswer(o, parsed(r.json)); }));
        ASSERT_TRUE(round) << "a record that makes no answer still reads";
        EXPECT_EQ(round->entries[0].answer->answer(), r.answer);
    }
}

TEST(LabRound, DecodingIsStrict) {
    struct Case {
        const char* name;
        std::function<QByteArray()> data;
        bool ok;
    };
    const auto json = [](QJsonObject o) {
        return [o] { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
    };
    const auto bytes = [](const char* b) { return [b] { return QByteArray(b); }; };
    const std::vector<Case> cases{
        {"the valid round", json(validRound()), true},
        {"previousSnapshot null",
         json(edited([](QJsonObject& o) { o["previousSnapshot"] = QJsonValue::Null; })), true},
        {"unknown keys are ignored", json(edited([](QJsonObject& o) { o["extra"] = 1; })), true},
        {"hit null is absent", json(edited([](QJsonObject& o) {
             QJsonArray e = o["entries"].toArray();
             e[1] = QJsonObject{{"step", 1}, {"hit", QJsonValue::Null}, {"answer", QJsonValue::Null}};
             o["entries"] = e;
         })),
         true},
        {"score 2.0 is an integer", json(edited([](QJsonObject& o) { setPromptField(o, "im", 2.0); })), true},
        {"not JSON", bytes("{\"startedAt\":"), false},
        {"a JSON string", bytes("\"round\""), false},
        {"an array", bytes("[]"), false},
        {"no finished", json(edited([](QJsonObject& o) { o.remove("finished"); })), false},
        {"finished as a string", json(edited([](QJsonObject& o) { o["finished"] = "false"; })), false},
        {"no startedAt", json(edited([](QJsonObject& o) { o.remove("startedAt"); })), false},
        {"startedAt a number", json(edited([](QJsonObject& o) { o["startedAt"] = 20250310; })), false},
        {"entries missing", json(edited([](QJsonObject& o) { o.remove("entries"); })), false},
        {"hit \"yes\"", json(edited([](QJsonObject& o) {
             QJsonArray e = o["entries"].toArray();
             QJsonObject first = e[0].toObject();
             first["hit"] = "yes";
             e[0] = first;
             o["entries"] = e;
         })),
         false},
        {"answer score 2.5", json(edited([](QJsonObject& o) {
             setAnswer(o, QJsonObject{{"kind", "score"}, {"score", 2.5}});
         })),
         false},
        {"answer without kind", json(edited([](QJsonObject& o) {
             setAnswer(o, QJsonObject{{"lens", "im"}});
         })),
         false},
        {"answer lens a number", json(edited([](QJsonObject& o) {
             setAnswer(o, QJsonObject{{"kind", "lens"}, {"lens", 1}});
         })),
         false},
        {"mix weight a string", json(edited([](QJsonObject& o) {
             setAnswer(o, QJsonObject{{"kind", "mix"}, {"mix", QJsonObject{{"im", "25"}}}});
         })),
         false},
        {"mix weight 1e308", json(edited([](QJsonObject& o) {
             setAnswer(o, QJsonObject{{"kind", "mix"}, {"mix", QJsonObject{{"im", 1e308}, {"q", 1e308}}}});
         })),
         false},
        {"answer a string", json(edited([](QJsonObject& o) { setAnswer(o, "mix"); })), false},
        {"prompt score 2.5", json(edited([](QJsonObject& o) { setPromptField(o, "tm", 2.5); })), false},
        {"prompt score missing", json(edited([](QJsonObject& o) {
             QJsonArray p = o["prompts"].toArray();
             QJsonObject first = p[0].toObject();
             first.remove("q");
             p[0] = first;
             o["prompts"] = p;
         })),
         false},
        {"prompt t a string", json(edited([](QJsonObject& o) { setPromptField(o, "t", "1741564800"); })),
         false},
        {"previousSnapshot malformed", json(edited([](QJsonObject& o) {
             o["previousSnapshot"] = QJsonObject{{"date", "d"}, {"mixPct", QJsonObject{}}, {"rarest", "q"}};
         })),
         false},
        {"previousSnapshot a string", json(edited([](QJsonObject& o) { o["previousSnapshot"] = "{}"; })),
         false},
        // Content the lab never writes, which would index past the steps or overflow.
        {"8 entries", json(withEntries(8)), false},
        {"7 entries", json(withEntries(7)), true},
        {"steps out of place", json(edited([](QJsonObject& o) {
             o["entries"] = QJsonArray{QJsonObject{{"step", 0}}, QJsonObject{{"step", 2}}};
         })),
         false},
        {"finished before 7", json(edited([](QJsonObject& o) { o["finished"] = true; })), false},
        {"finished at 7", json([] {
             QJsonObject o = withEntries(7);
             o["finished"] = true;
             return o;
         }()),
         true},
        {"no frozen prompt", json(edited([](QJsonObject& o) { o["prompts"] = QJsonArray{}; })), false},
        {"score 6", json(edited([](QJsonObject& o) { setPromptField(o, "bo", 6); })), false},
        {"score -1", json(edited([](QJsonObject& o) { setPromptField(o, "bo", -1); })), false},
        {"t beyond 64-bit milliseconds", json(edited([](QJsonObject& o) { setPromptField(o, "t", 9.3e15); })),
         false},
        {"t within 64-bit milliseconds but 285 million years away",
         json(edited([](QJsonObject& o) { setPromptField(o, "t", 9.0e15); })), false},
        {"t 100 million days after 1970",
         json(edited([](QJsonObject& o) { setPromptField(o, "t", 8.64e12); })), true},
        {"t 100 million days before 1970",
         json(edited([](QJsonObject& o) { setPromptField(o, "t", -8.64e12); })), true},
        {"t of 1e300", json(edited([](QJsonObject& o) { setPromptField(o, "t", 1e300); })), false},
        {"t as text 1e400",
         bytes(
             R"({"startedAt":"d","prompts":[{"t":1e400,"im":1,"tm":1,"bo":1,"q":1}],"entries":[],"finished":false})"),
         false},
        {"negative t is a time before 1970",
         json(edited([](QJsonObject& o) { setPromptField(o, "t", -86400.5); })), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Round::decode(c.data()).has_value(), c.ok);
    }
    const auto negative = decodeObject(edited([](QJsonObject& o) { setPromptField(o, "t", -86400.5); }));
    EXPECT_EQ(negative->promptList()[0].ts, utc("1969-12-30T23:59:59.500Z"));
}

TEST(LabRound, StoredAsDataUnderItsKeys) {
    UserDefaults defaults;
    EXPECT_FALSE(Round::load(defaults));
    EXPECT_FALSE(Round::loadSnapshot(defaults));

    Round round(run(at(0), 3, 1, 2, 3, 4), "2025-03-10", std::nullopt);
    round.save(defaults);
    EXPECT_TRUE(defaults.dataForKey("pondrel.thinkingLab.round")) << "a data value, not a string";
    EXPECT_EQ(Round::load(defaults), round);

    Snapshot s;
    s.date = "2025-03-10";
    s.rarest = "q";
    s.sessionAnswer = "climbs";
    Round::saveSnapshot(s, defaults);
    EXPECT_EQ(parsed(*defaults.dataForKey("pondrel.thinkingLab.lastSnapshot")),
              parsed(R"({"date":"2025-03-10","count":0,"mixPct":{},"rarest":"q","sessionAnswer":"climbs"})"));
    EXPECT_EQ(Round::loadSnapshot(defaults), s);

    // Anything else under the keys reads as absent and stays until the next save.
    defaults.set("pondrel.thinkingLab.round", QString::fromUtf8(round.encoded()));
    defaults.set("pondrel.thinkingLab.lastSnapshot", QByteArray("not json"));
    EXPECT_FALSE(Round::load(defaults));
    EXPECT_FALSE(Round::loadSnapshot(defaults));
    EXPECT_EQ(defaults.stringForKey("pondrel.thinkingLab.round"), QString::fromUtf8(round.encoded()));
    defaults.set("pondrel.thinkingLab.lastSnapshot", QByteArray("[1]"));
    EXPECT_FALSE(Round::loadSnapshot(defaults));

    // A round that cannot be encoded leaves the stored value as it was.
    round.save(defaults);
    Round broken = round;
    broken.prompts[1].t = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(broken.encoded().isEmpty());
    broken.save(defaults);
    EXPECT_EQ(Round::load(defaults), round);
}
