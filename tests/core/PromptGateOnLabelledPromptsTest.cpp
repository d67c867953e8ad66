// The personal-data gate on prompts written and labelled by someone who did not write the gate: each
// line names a person or a place ("name"), names neither ("none"), or could not be decided ("skip",
// left out). Each kind has its floor of prompts judged right.
#include "Platform/tagging/LexiconNameTagger.h"
#include "core/PromptCallbackSelector.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>
#include <utility>

namespace {

struct Labelled {
    QString label;
    QString language;
    QString family;
    QString prompt;
};

std::vector<Labelled> labelledPrompts(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<Labelled> out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        if (fields.size() == 4)
            out.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return out;
}

} // namespace

// The share of prompts naming someone that fail and of the rest that pass, each at least its floor.
void expectRates(const QString& path, std::size_t atLeast, double nameFloor, double otherFloor) {
    const std::vector<Labelled> prompts = labelledPrompts(path);
    ASSERT_GE(prompts.size(), atLeast) << path.toStdString();
    NameTagger::setShared(std::make_shared<LexiconNameTagger>(NameLexicon::loadBuiltIn()));
    int names = 0, failedNames = 0, others = 0, passedOthers = 0;
    QStringList wrong;
    for (const Labelled& p : prompts) {
        if (p.label == QLatin1String("skip"))
            continue;
        const bool passes = PromptCallbackSelector::passesPIIGate(p.prompt);
        if (p.label == QLatin1String("name")) {
            ++names;
            failedNames += !passes;
        } else {
            ++others;
            passedOthers += passes;
        }
        if (passes == (p.label == QLatin1String("name"))) {
            QStringList tagged;
            for (const NameTagger::Token& token : NameTagger::shared()->nameTags(p.prompt))
                tagged << p.prompt.mid(token.start, token.length);
            wrong << QStringLiteral("%1 %2 %3: %4 [%5]")
                         .arg(p.label, p.language, p.family, p.prompt, tagged.join(", "));
        }
    }
    NameTagger::setShared(nullptr);
    ASSERT_GT(names, 0);
    ASSERT_GT(others, 0);
    const double nameRate = double(failedNames) / names;
    const double otherRate = double(passedOthers) / others;
    std::printf(
        "gate on labelled prompts (%s): %d of %d naming someone fail (%.1f %%), %d of %d naming no one "
        "pass (%.1f %%)\n",
        qPrintable(QFileInfo(path).fileName()), failedNames, names, 100 * nameRate, passedOthers, others,
        100 * otherRate);
    // The prompts judged wrong, with what the tagger found in each, say where the gate errs.
    EXPECT_GE(nameRate, nameFloor) << wrong.join(u'\n').toStdString();
    EXPECT_GE(otherRate, otherFloor) << wrong.join(u'\n').toStdString();
}

TEST(PromptCallbackSelector, FailsPromptsNamingAPersonOrAPlaceAndPassesTheRestOnLabelledPrompts) {
    expectRates(QStringLiteral(GATE_PROMPTS_DIR "/prompts.tsv"), 600, 0.95, 0.95);
}

// Prompts by twenty more writers, two or three to a file. The gate was measured on each set before it
// was tuned on it, and then mended where it showed the gate wrong. Naming someone that fail, and
// naming no one that pass: 85.1 % and 93.9 % on the second set; 83.9 % and 90.2 % on the third; 89.9 %
// and 94.2 % on the fourth; 93.7 % and 94.2 % on the fifth; 93.1 % and 94.8 % on the sixth; 91.8 % and
// 93.0 % on the seventh; 94.3 % and 93.0 % on the eighth; 91.5 % and 94.6 % on the ninth; 95.9 % and
// 86.6 % on the tenth (writers asked for many brands named like people and places); 93.5 % and 92.9 %
// on the eleventh; 95.3 % and 94.6 % on the twelfth; 94.5 % and 94.6 % on the thirteenth.
TEST(PromptCallbackSelector, OnPromptsByOtherWritersItFailsThoseNamingSomeoneAndPassesTheRest) {
    const std::pair<const char*, std::size_t> sets[] = {
        {"second", 480}, {"third", 300},    {"fourth", 300},  {"fifth", 300},
        {"sixth", 300},  {"seventh", 600},  {"eighth", 600},  {"ninth", 600},
        {"tenth", 600},  {"eleventh", 600}, {"twelfth", 600}, {"thirteenth", 900}};
    for (const auto& [name, atLeast] : sets)
        expectRates(QStringLiteral(GATE_PROMPTS_DIR "/prompts-%1.tsv").arg(QLatin1String(name)), atLeast,
                    0.95, 0.95);
}

// Prompts by three more writers that the gate was never tuned on: it fails 96.6 % of those naming
// someone and passes 95.1 % of the rest (as it was at the start of this round of mending: 93.5 % and
// 92.5 %).
TEST(PromptCallbackSelector, OnPromptsItWasNeverTunedOnItFailsThoseNamingSomeoneAndPassesTheRest) {
    expectRates(QStringLiteral(GATE_PROMPTS_DIR "/prompts-held-out.tsv"), 900, 0.95, 0.95);
}
