// Redacting prompts of 1,000, 10,000 and 50,000 characters: realistic prose with a few secrets, a worst
// case made of near-miss digits and at-signs, and prose in other scripts, where every character is
// outside the ASCII shortcuts of the rules' classes. The target is a median under 5 ms for 50,000
// characters, with a cost per character that stays flat as the text grows.
#include "core/Redaction.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

QString prose(qsizetype length) {
    const QStringList sentences{
        "Can you review the onboarding flow and tell me where new users drop off? ",
        "We shipped version 4.2 on Tuesday; the crash rate fell from 1.8% to 0.6% within two days. ",
        "Summarise the meeting notes below in five bullet points for the leadership update. ",
        "Draft a friendly reply that declines the invitation but keeps the door open for June. ",
        "Compare the three vendors on price, support hours and data residency, in a short table. ",
        "Rewrite this paragraph so it reads clearly for someone outside the team.\n",
    };
    const QStringList secrets{
        "Send the draft to maria.lopez@example.com before noon. ",
        "Call me on 415-555-0134 if the build breaks again. ",
        "The staging key is sk-ant-api03-Zx81kLmQ2wErTyUiOp4AsDfGh so rotate it after the demo. ",
        "Our config has password: Winter2024! which I know is bad. ",
    };
    QString text;
    text.reserve(length + 200);
    int sentence = 0;
    int secret = 0;
    while (text.size() < length) {
        text += sentences.at(sentence++ % sentences.size());
        if (sentence % 12 == 0)
            text += secrets.at(secret++ % secrets.size());
    }
    return text.left(length);
}

QString nearMisses(qsizetype length) {
    const QStringList pieces{"12 34-56 ", "a@b ",    "@@ ",         "x@y.z ", "555-12 ",
                             "1.2.3 ",    "ab@cd ",  "(12) 345 ",   "+1 23 ", "123-45-678 ",
                             "sk-short ", "eyJx.y ", "token == 5 ", "4@5.6 "};
    QString text;
    text.reserve(length + 20);
    for (int i = 0; text.size() < length; ++i)
        text += pieces.at(i % pieces.size());
    return text.left(length);
}

QString otherScripts(qsizetype length) {
    const QStringList sentences{
        "Проверь, пожалуйста, отчёт за третий квартал и напиши краткий вывод. ",
        "请把下面的会议记录整理成五个要点，给管理层看。",
        "Merci de résumer ce paragraphe en deux phrases claires. ",
        "कृपया इस सूची को तारीख़ के हिसाब से छाँटें: ९ मार्च, १२ अप्रैल². ",
        "ملاحظة¹: الرقم ٤٥ هو عدد المشاركين، وليس ١٢٣٤٥٦٧٨. ",
        "ฝากตรวจคำสะกดในย่อหน้านี้ด้วย ขอบคุณครับ ",
    };
    QString text;
    text.reserve(length + 200);
    for (int i = 0; text.size() < length; ++i)
        text += sentences.at(i % sentences.size());
    return text.left(length);
}

void redactText(benchmark::State& state, QString (*make)(qsizetype)) {
    const QString text = make(state.range(0));
    Redaction::redact(text); // builds the rules outside the timing
    for (auto _ : state)
        benchmark::DoNotOptimize(Redaction::redact(text));
    state.counters["time_per_char"] =
        benchmark::Counter(static_cast<double>(text.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RedactProse(benchmark::State& state) {
    redactText(state, prose);
}
void BM_RedactNearMisses(benchmark::State& state) {
    redactText(state, nearMisses);
}
void BM_RedactOtherScripts(benchmark::State& state) {
    redactText(state, otherScripts);
}

} // namespace

BENCHMARK(BM_RedactProse)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RedactNearMisses)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RedactOtherScripts)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
