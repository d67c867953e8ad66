#include "GreetingHeadline.h"

GreetingHeadline GreetingHeadline::fallback(Mode mode, int promptCount, int sessionCount) {
    // QString::number never groups digits, so 1500 stays 1500.
    const QString headline = mode == Mode::evening
                                 ? QStringLiteral("A quiet day of thinking. Close it out when you're ready.")
                                 : QStringLiteral("You've logged ") + QString::number(promptCount) +
                                       QStringLiteral(" prompts across ") + QString::number(sessionCount) +
                                       QStringLiteral(" sessions this week. Ready to start today?");
    return GreetingHeadline{headline, 0, std::nullopt, mode};
}
