#include "AXCapture.h"

const QStringList& AXCapture::knownPlaceholderTexts() {
    static const QStringList texts{
        QStringLiteral("type / for commands"),
        QStringLiteral("write a message"),
        QStringLiteral("message claude"),
        QStringLiteral("reply to claude"),
        QStringLiteral("send a message"),
        QStringLiteral("type a message"),
        QStringLiteral("ask anything"),
        QStringLiteral("ask a question"),
        QStringLiteral("ask claude anything"),
        QStringLiteral("how can i help you today"),
        QStringLiteral("how can i help"),
        QStringLiteral("what can i help with"),
        QStringLiteral("send a message to claude"),
        QStringLiteral("message chatgpt"),
        QStringLiteral("work with chatgpt"),
        QStringLiteral("work with codex"),
        QStringLiteral("ask for follow-up changes"),
        QStringLiteral("ask codex anything. @ to use plugins or mention files"),
        QStringLiteral("ask gemini"),
        QStringLiteral("ask copilot"),
        QStringLiteral("describe a task or ask a question"),
        QStringLiteral("describe a task"),
        QStringLiteral("what would you like to know"),
        QStringLiteral("what would you like help with"),
        QStringLiteral("ask claude"),
        QStringLiteral("message"),
        QStringLiteral("type here"),
        QStringLiteral("type your message"),
        QStringLiteral("start typing"),
    };
    return texts;
}

const QSet<QString>& AXCapture::knownPlaceholders() {
    static const QSet<QString> set(knownPlaceholderTexts().cbegin(), knownPlaceholderTexts().cend());
    return set;
}
