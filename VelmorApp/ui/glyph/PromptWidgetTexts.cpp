// The texts with which the widget reads a scored prompt back: win headlines and their varied pick,
// measure titles, the detail line and the spoken label.
#include "PromptWidgetController.h"

namespace {

// The index picked last for each key (a measure or "first_ever"), for the life of the process.
QMap<QString, int>& lastIndex() {
    static QMap<QString, int> table;
    return table;
}

} // namespace

const QStringList& PromptWidgetController::firstEverHeadlines() {
    static const QStringList list{
        QStringLiteral("A first for you in this lens. ✨"),
        QStringLiteral("New ground for you here."),
        QStringLiteral("You reached for a lens you rarely use."),
        QStringLiteral("First time thinking this way. 🌱"),
        QStringLiteral("A new angle for you."),
        QStringLiteral("You stretched into new territory."),
        QStringLiteral("You tried something new here."),
        QStringLiteral("A lens you don't often use. Good to see."),
        QStringLiteral("New range for you."),
        QStringLiteral("You broke fresh ground. 🌱"),
    };
    return list;
}

const QStringList& PromptWidgetController::fallbackHeadlines() {
    static const QStringList list{
        QStringLiteral("Strong thinking here."), QStringLiteral("A considered move. ✨"),
        QStringLiteral("Well thought through."), QStringLiteral("Nicely reasoned.")};
    return list;
}

const QMap<QString, QStringList>& PromptWidgetController::winHeadlines() {
    static const QMap<QString, QStringList> table{
        {QStringLiteral("quantitative"),
         {
             QStringLiteral("You reasoned in numbers there."),
             QStringLiteral("You put quantitative weight behind it. 📊"),
             QStringLiteral("You let the numbers do the work."),
             QStringLiteral("A sharp piece of quantitative thinking."),
             QStringLiteral("You sized the problem properly."),
             QStringLiteral("You grounded it in the math."),
             QStringLiteral("You thought in magnitudes there."),
             QStringLiteral("You pressure-tested the numbers."),
             QStringLiteral("You made the quantities count. 🔢"),
             QStringLiteral("Precise, numerical thinking."),
             QStringLiteral("You put a real figure to it."),
             QStringLiteral("You reasoned from the data. 📈"),
             QStringLiteral("You quantified what mattered."),
             QStringLiteral("A clear-eyed look at the numbers."),
             QStringLiteral("You anchored it in real numbers."),
             QStringLiteral("You weighed it quantitatively."),
             QStringLiteral("You did the arithmetic of the decision."),
             QStringLiteral("Numbers-led thinking, nicely done."),
         }},
        {QStringLiteral("breadth_of_approach"),
         {
             QStringLiteral("You opened the problem up."),
             QStringLiteral("You looked for more than one way through."),
             QStringLiteral("You brought several perspectives to it. 🧭"),
             QStringLiteral("You widened the lens there."),
             QStringLiteral("A genuinely broad approach."),
             QStringLiteral("You explored the alternatives."),
             QStringLiteral("You weighed more than one angle."),
             QStringLiteral("You reached beyond the obvious path. ✨"),
             QStringLiteral("You held two views at once."),
             QStringLiteral("You gave the problem room."),
             QStringLiteral("You considered the other side."),
             QStringLiteral("A wide-angle piece of thinking."),
             QStringLiteral("You searched for other routes. 🧭"),
             QStringLiteral("You brought real range to it."),
             QStringLiteral("You looked past the first answer."),
             QStringLiteral("You mapped the possibilities. 🗺️"),
             QStringLiteral("You framed it from several sides."),
             QStringLiteral("Broad, open thinking, nicely done."),
         }},
        {QStringLiteral("task_management"),
         {
             QStringLiteral("You thought a step ahead."),
             QStringLiteral("You sequenced the work with care."),
             QStringLiteral("You scoped it before diving in."),
             QStringLiteral("You set the work up to succeed. ✅"),
             QStringLiteral("You mapped the path forward. 🗺️"),
             QStringLiteral("A well-ordered approach."),
             QStringLiteral("You planned before you moved."),
             QStringLiteral("You broke it into clear steps."),
             QStringLiteral("You got ahead of the work."),
             QStringLiteral("You laid the groundwork first."),
             QStringLiteral("You directed the effort well."),
             QStringLiteral("You thought about what comes next."),
             QStringLiteral("Considered, deliberate planning."),
             QStringLiteral("You built toward the outcome. 🎯"),
             QStringLiteral("You kept the work on track."),
             QStringLiteral("You put first things first."),
             QStringLiteral("A clear plan of attack."),
             QStringLiteral("Forward-looking thinking, nicely done."),
         }},
        {QStringLiteral("information_management"),
         {
             QStringLiteral("You brought the right context to it."),
             QStringLiteral("You grounded the ask in specifics."),
             QStringLiteral("You gave it what it needed to answer well."),
             QStringLiteral("You framed it with real precision. 🎯"),
             QStringLiteral("You did the groundwork first."),
             QStringLiteral("You set the scene with care."),
             QStringLiteral("You supplied exactly the right detail."),
             QStringLiteral("You asked with the facts in hand."),
             QStringLiteral("A well-informed prompt."),
             QStringLiteral("You pointed it at what matters."),
             QStringLiteral("You layered in the context."),
             QStringLiteral("You gave it a clear brief."),
             QStringLiteral("You anchored it in real detail. 📚"),
             QStringLiteral("You surfaced what was relevant."),
             QStringLiteral("You framed the question sharply."),
             QStringLiteral("You prepared the ground well."),
             QStringLiteral("You brought clarity to the ask."),
             QStringLiteral("Well-informed thinking, nicely done."),
         }},
    };
    return table;
}

const QMap<QString, int>& PromptWidgetController::lastHeadlineIndex() {
    return lastIndex();
}

QString PromptWidgetController::pickVaried(const QStringList& list, const QString& key,
                                           QRandomGenerator& random) {
    if (list.isEmpty())
        return QStringLiteral("Nice move.");
    if (list.size() == 1)
        return list.front();
    int i = int(random.bounded(quint32(list.size())));
    if (lastIndex().value(key, -1) == i)
        i = (i + 1) % int(list.size());
    lastIndex().insert(key, i);
    return list.at(i);
}

QString PromptWidgetController::winHeadline(const QString& measure, const std::optional<QString>& reason,
                                            QRandomGenerator& random) {
    if (reason == QLatin1String("first_ever"))
        return pickVaried(firstEverHeadlines(), QStringLiteral("first_ever"), random);
    const auto it = winHeadlines().constFind(measure);
    if (it != winHeadlines().constEnd())
        return pickVaried(it.value(), measure, random);
    return pickVaried(fallbackHeadlines(), measure, random);
}

QString PromptWidgetController::winTitle(const QString& measure) {
    if (measure == QLatin1String("breadth_of_approach"))
        return QStringLiteral("Breadth of approach");
    if (measure == QLatin1String("quantitative"))
        return QStringLiteral("Strategic quant reasoning");
    if (measure == QLatin1String("task_management"))
        return QStringLiteral("Task management");
    if (measure == QLatin1String("information_management"))
        return QStringLiteral("Information management");
    return QStringLiteral("Strong prompt");
}

std::optional<QString> PromptWidgetController::readoutDetail(const Readout& readout,
                                                             QRandomGenerator& random) {
    if (readout.rationale && !readout.rationale->trimmed().isEmpty())
        return readout.rationale;
    if (readout.isWin)
        return winHeadline(readout.measure, readout.reason, random);
    return std::nullopt;
}

QString PromptWidgetController::readoutAccessibilityLabel(const QString& measure,
                                                          const std::optional<QString>& detail) {
    QString label = QStringLiteral("Your last prompt led with ") + winTitle(measure) + u'.';
    const QString trimmed = detail ? detail->trimmed() : QString();
    if (!trimmed.isEmpty())
        label += u' ' + trimmed;
    return label + QStringLiteral(" See more on the wall.");
}
