#include "AtspiReadsTogether.h"

#include "AtspiChildren.h"
#include "AtspiNodes.h"
#include "AtspiTextReads.h"

#include <QHash>

namespace Atspi {
namespace {

// The identifier is left to its own read: few elements are asked for it (buttons).
bool isTextAttribute(const QString& attribute) {
    return attribute == QLatin1String("AXValue") || attribute == QLatin1String("AXTitle") ||
           attribute == QLatin1String("AXDescription");
}

// Whether an element's "AXValue" is its whole text as one call gives it, with nothing else to
// learn on the way: its role is known, it is not a secret, a button or editable text (whose reads
// the read cache follows), and it has a text.
bool textInOneCall(AtspiAccessible* object) {
    const ObjectCache& facts = cacheOf(object);
    if (!facts.roleKnown || facts.axRole.isEmpty())
        return false;
    if (facts.role == ATSPI_ROLE_PASSWORD_TEXT || facts.role == ATSPI_ROLE_PUSH_BUTTON ||
        facts.role == ATSPI_ROLE_MENU_ITEM)
        return false;
    if (facts.axRole == QLatin1String("AXTextArea") || facts.axRole == QLatin1String("AXTextField"))
        return false;
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text)
        return false;
    g_object_unref(text);
    return true;
}

void readChildren(const std::vector<AXRead>& reads, const std::vector<AtspiAccessible*>& objects,
                  std::vector<AXResult<AXValue>>& results) {
    std::vector<std::size_t> asked;
    std::vector<AtspiAccessible*> parents;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (reads[i].attribute != QLatin1String("AXChildren") || !objects[i] ||
            !owner().answersChildrenCall(busOf(objects[i])))
            continue;
        asked.push_back(i);
        parents.push_back(objects[i]);
    }
    if (parents.empty() || !owner().arm())
        return;
    auto answers = AtspiChildren::readMany(parents, owner().millisecondsLeft());
    std::vector<AtspiAccessible*> all;
    for (const auto& answer : answers)
        if (answer.kind == AtspiChildren::Answer::Kind::children)
            all.insert(all.end(), answer.children.begin(), answer.children.end());
    learnRoles(all);
    const auto now = Clock::now();
    for (std::size_t k = 0; k < asked.size(); ++k) {
        if (answers[k].kind != AtspiChildren::Answer::Kind::children)
            continue;
        const AXResult<AXValue> list{AXError::success, AXValue(wrapAll(answers[k].children))};
        owner().readAhead().keep(reads[asked[k]].element, reads[asked[k]].attribute, list, now);
        results[asked[k]] = list;
    }
}

void readTexts(const std::vector<AXRead>& reads, const std::vector<AtspiAccessible*>& objects,
               std::vector<AXResult<AXValue>>& results) {
    // One request per element, with the reads it answers.
    std::vector<AtspiTextReads::Request> requests;
    std::vector<std::vector<std::size_t>> readsOf;
    QHash<AtspiAccessible*, std::size_t> requestOf;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        AtspiAccessible* object = objects[i];
        if (!object || !isTextAttribute(reads[i].attribute) || !cacheOf(object).roleKnown)
            continue;
        const bool value = reads[i].attribute == QLatin1String("AXValue");
        if (value && !textInOneCall(object))
            continue;
        auto it = requestOf.find(object);
        if (it == requestOf.end()) {
            it = requestOf.insert(object, requests.size());
            requests.push_back({object, false, false});
            readsOf.emplace_back();
        }
        (value ? requests[*it].text : requests[*it].properties) = true;
        readsOf[*it].push_back(i);
    }
    if (requests.empty() || !owner().arm())
        return;
    const auto answers = AtspiTextReads::read(requests, owner().millisecondsLeft());
    const auto now = Clock::now();
    for (std::size_t r = 0; r < requests.size(); ++r) {
        const AtspiTextReads::Answer& answer = answers[r];
        for (const std::size_t i : readsOf[r]) {
            const QString& attribute = reads[i].attribute;
            std::optional<AXResult<AXValue>> result;
            if (attribute == QLatin1String("AXValue")) {
                // Embedded objects stand in a text as U+FFFC: their own texts take their place, which
                // the read itself finds.
                if (answer.text && !answer.text->contains(objectReplacement))
                    result = AXResult<AXValue>{AXError::success, AXValue(*answer.text)};
            } else if (attribute == QLatin1String("AXTitle") && answer.name) {
                result = AXResult<AXValue>{AXError::success, AXValue(*answer.name)};
            } else if (attribute == QLatin1String("AXDescription") && answer.description) {
                result = AXResult<AXValue>{AXError::success, AXValue(*answer.description)};
            }
            if (!result)
                continue;
            owner().readAhead().keep(reads[i].element, attribute, *result, now);
            results[i] = *result;
        }
    }
}

} // namespace

std::vector<AXResult<AXValue>> readTogether(const std::vector<AXRead>& reads,
                                            const std::vector<AtspiAccessible*>& objects) {
    std::vector<AXResult<AXValue>> results(reads.size(), AXResult<AXValue>{AXError::cannotComplete, {}});
    readChildren(reads, objects, results);
    readTexts(reads, objects, results);
    return results;
}

} // namespace Atspi
