#include "AtspiAttributes.h"

#include "AtspiGeometry.h"
#include "AtspiNodes.h"
#include "AtspiTextOffsets.h"

#include <QUrl>

#include <algorithm>
#include <limits>

namespace Atspi {
namespace {

constexpr int valueDepth = 4;

QHash<QString, QString> objectAttributes(AtspiAccessible* object, AXError& error) {
    QHash<QString, QString> result;
    if (!owner().arm()) {
        error = AXError::cannotComplete;
        return result;
    }
    GError* gerror = nullptr;
    GHashTable* table = atspi_accessible_get_attributes(object, &gerror);
    if (gerror) {
        error = owner().classify(gerror, busOf(object));
        if (table)
            g_hash_table_unref(table);
        return result;
    }
    error = AXError::success;
    if (!table)
        return result;
    GHashTableIter it;
    gpointer key;
    gpointer value;
    g_hash_table_iter_init(&it, table);
    while (g_hash_table_iter_next(&it, &key, &value))
        result.insert(QString::fromUtf8(static_cast<const char*>(key)),
                      QString::fromUtf8(static_cast<const char*>(value)));
    g_hash_table_unref(table);
    return result;
}

// The text of an element, with embedded objects (U+FFFC) replaced by their own text: a run of
// embedded blocks (paragraphs of a content-editable field) joins with line feeds.
AXResult<QString> textOf(AtspiAccessible* object, int depth) {
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text)
        return {AXError::attributeUnsupported, {}};
    if (!owner().arm()) {
        g_object_unref(text);
        return {AXError::cannotComplete, {}};
    }
    GError* error = nullptr;
    QString raw = takeString(atspi_text_get_text(text, 0, -1, &error));
    g_object_unref(text);
    if (error)
        return {owner().classify(error, busOf(object)), {}};
    if (!raw.contains(objectReplacement) || depth >= valueDepth)
        return {AXError::success, raw};
    auto children = childrenOf(object);
    if (!children.ok())
        return {AXError::success, raw};
    QString out;
    std::size_t next = 0;
    bool previousEmbedded = false;
    for (const QChar c : raw) {
        if (c != objectReplacement) {
            out += c;
            previousEmbedded = false;
            continue;
        }
        if (previousEmbedded)
            out += QLatin1Char('\n');
        if (next < children.value.size()) {
            const auto inner = textOf(children.value[next], depth + 1);
            if (inner.ok())
                out += inner.value;
        }
        ++next;
        previousEmbedded = true;
    }
    unrefAll(children.value);
    return {AXError::success, out};
}

// The web document below a window (new ref), or null when there is none to find.
AtspiAccessible* webDocumentIn(AtspiAccessible* window) {
    AtspiCollection* collection = atspi_accessible_get_collection_iface(window);
    if (!collection)
        return nullptr;
    GArray* roles = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
    AtspiRole web = ATSPI_ROLE_DOCUMENT_WEB;
    g_array_append_val(roles, web);
    AtspiStateSet* states = atspi_state_set_new(nullptr);
    atspi_state_set_add(states, ATSPI_STATE_SHOWING);
    AtspiMatchRule* rule =
        atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, roles,
                             ATSPI_Collection_MATCH_ANY, nullptr, ATSPI_Collection_MATCH_ALL, FALSE);
    GError* error = nullptr;
    GArray* matches =
        owner().arm() ? atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                     1, TRUE, &error)
                      : nullptr;
    g_object_unref(rule);
    g_object_unref(states);
    g_array_free(roles, TRUE);
    g_object_unref(collection);
    if (error)
        g_error_free(error);
    AtspiAccessible* found = nullptr;
    if (matches) {
        for (guint i = 0; i < matches->len; ++i) {
            auto* match = g_array_index(matches, AtspiAccessible*, i);
            if (!found)
                found = match;
            else
                g_object_unref(match);
        }
        g_array_free(matches, TRUE);
    }
    return found;
}

AXResult<QString> documentURI(AtspiAccessible* document) {
    AtspiDocument* iface = atspi_accessible_get_document_iface(document);
    if (!iface)
        return {AXError::attributeUnsupported, {}};
    if (!owner().arm()) {
        g_object_unref(iface);
        return {AXError::cannotComplete, {}};
    }
    GError* error = nullptr;
    gchar name[] = "URI";
    QString uri = takeString(atspi_document_get_document_attribute_value(iface, name, &error));
    g_object_unref(iface);
    if (error)
        return {owner().classify(error, busOf(document)), {}};
    if (uri.isEmpty())
        return {AXError::noValue, {}};
    return {AXError::success, uri};
}

// How the element's value lines up with the offsets its application counts: read from its text (one
// call; one more where the text holds a character beyond the basic plane, and the embedded objects'
// own values where it holds any). None, with `error`, when the text cannot be read.
std::optional<AtspiTextOffsets> textOffsetsOf(AtspiAccessible* object, AtspiText* text, AXError& error) {
    const auto role = roleOf(object);
    if (!role.ok()) {
        error = role.error;
        return std::nullopt;
    }
    // A secret is never read, not even to count it: its offsets stay as they are.
    if (role.value == ATSPI_ROLE_PASSWORD_TEXT)
        return AtspiTextOffsets(QString(), 0);
    if (!owner().arm()) {
        error = AXError::cannotComplete;
        return std::nullopt;
    }
    GError* gerror = nullptr;
    const QString raw = takeString(atspi_text_get_text(text, 0, -1, &gerror));
    if (gerror) {
        error = owner().classify(gerror, busOf(object));
        return std::nullopt;
    }
    // Without a surrogate both units count alike: the count would tell nothing.
    int count = int(raw.size());
    if (std::any_of(raw.begin(), raw.end(), [](QChar c) { return c.isSurrogate(); })) {
        if (!owner().arm()) {
            error = AXError::cannotComplete;
            return std::nullopt;
        }
        count = atspi_text_get_character_count(text, &gerror);
        if (gerror) {
            error = owner().classify(gerror, busOf(object));
            return std::nullopt;
        }
    }
    std::optional<std::vector<QString>> embedded;
    if (raw.contains(objectReplacement)) {
        auto children = childrenOf(object);
        if (children.ok()) {
            embedded.emplace();
            for (AtspiAccessible* child : children.value) {
                const auto inner = textOf(child, 1);
                embedded->push_back(inner.ok() ? inner.value : QString());
            }
            unrefAll(children.value);
        }
    }
    return AtspiTextOffsets(raw, count, embedded);
}

} // namespace

AXResult<AXValue> readAttribute(AtspiAccessible* object, const AXElement& self, const QString& attribute,
                                bool useEvents) {
    using R = AXResult<AXValue>;
    AtspiReadCache& kept = owner().cache();
    if (attribute == QLatin1String("AXManualAccessibility") ||
        attribute == QLatin1String("AXEnhancedUserInterface"))
        return {AXError::attributeUnsupported, {}};
    if (attribute == QLatin1String("AXRole") || attribute == QLatin1String("AXSubrole")) {
        const auto role = axRoleOf(object);
        if (!role.ok())
            return {role.error, {}};
        const QString& value = attribute == QLatin1String("AXRole") ? role.value.first : role.value.second;
        if (value.isEmpty())
            return {AXError::noValue, {}};
        return {AXError::success, AXValue(value)};
    }
    const auto role = roleOf(object);
    if (!role.ok())
        return {role.error, {}};
    const bool isApplication = role.value == ATSPI_ROLE_APPLICATION;
    if (ObjectCache& facts = cacheOf(object); !facts.documentNoted) {
        // Only a web document has an address: no later read of another element's AXURL asks for one.
        facts.documentNoted = true;
        kept.noteDocument(self,
                          role.value == ATSPI_ROLE_DOCUMENT_WEB || role.value == ATSPI_ROLE_DOCUMENT_FRAME);
    }
    if (attribute == QLatin1String("AXParent")) {
        if (isApplication) {
            kept.noteParent(self, AXElement());
            return {AXError::noValue, {}};
        }
        const auto parent = parentOf(object);
        if (parent.ok() || parent.error == AXError::noValue) {
            const AXElement wrapped = parent.ok() ? owner().wrap(parent.value) : AXElement();
            kept.noteParent(self, wrapped);
            if (wrapped.isNull())
                return {AXError::noValue, {}};
            return {AXError::success, AXValue(wrapped)};
        }
        return {parent.error, {}};
    }
    if (attribute == QLatin1String("AXChildren")) {
        auto children = childrenOf(object);
        if (!children.ok())
            return {children.error, {}};
        return {AXError::success, AXValue(wrapAll(children.value))};
    }
    if (attribute == QLatin1String("AXRoleDescription")) {
        if (!owner().arm())
            return {AXError::cannotComplete, {}};
        GError* error = nullptr;
        QString text = takeString(atspi_accessible_get_localized_role_name(object, &error));
        if (error)
            return {owner().classify(error, busOf(object)), {}};
        kept.noteRoleDescription(self, text);
        return {AXError::success, AXValue(text)};
    }
    if (attribute == QLatin1String("AXTitle") || attribute == QLatin1String("AXDescription")) {
        if (!owner().arm())
            return {AXError::cannotComplete, {}};
        GError* error = nullptr;
        QString text = takeString(attribute == QLatin1String("AXTitle")
                                      ? atspi_accessible_get_name(object, &error)
                                      : atspi_accessible_get_description(object, &error));
        if (error)
            return {owner().classify(error, busOf(object)), {}};
        return {AXError::success, AXValue(text)};
    }
    if (attribute == QLatin1String("AXIdentifier")) {
        if (!owner().arm())
            return {AXError::cannotComplete, {}};
        GError* error = nullptr;
        QString id = takeString(atspi_accessible_get_accessible_id(object, &error));
        if (error)
            return {owner().classify(error, busOf(object)), {}};
        if (id.isEmpty())
            return {AXError::noValue, {}};
        return {AXError::success, AXValue(id)};
    }
    if (attribute == QLatin1String("AXPlaceholderValue") || attribute == QLatin1String("AXDOMIdentifier")) {
        AXError error;
        const auto attributes = objectAttributes(object, error);
        if (error != AXError::success)
            return {error, {}};
        auto pick = [&](const QString& key) -> AXResult<AXValue> {
            const auto it = attributes.find(key);
            if (it != attributes.end() && !it.value().isEmpty())
                return {AXError::success, AXValue(it.value())};
            // Chromium names a field after its placeholder and says so instead of giving it apart.
            if (key == QLatin1String("placeholder-text") &&
                attributes.value(QStringLiteral("name-from")) == QLatin1String("placeholder")) {
                GError* gerror = nullptr;
                const QString name =
                    owner().arm() ? takeString(atspi_accessible_get_name(object, &gerror)) : QString();
                if (gerror)
                    return {owner().classify(gerror, busOf(object)), {}};
                if (!name.isEmpty())
                    return {AXError::success, AXValue(name)};
            }
            return {AXError::noValue, {}};
        };
        const auto placeholder = pick(QStringLiteral("placeholder-text"));
        const auto domIdentifier = pick(QStringLiteral("id"));
        kept.noteAttributes(self, placeholder, domIdentifier, Clock::now());
        return attribute == QLatin1String("AXDOMIdentifier") ? domIdentifier : placeholder;
    }
    if (attribute == QLatin1String("AXValue")) {
        if (role.value == ATSPI_ROLE_PASSWORD_TEXT)
            return {AXError::noValue, {}}; // a secret is never read
        if (role.value == ATSPI_ROLE_PUSH_BUTTON || role.value == ATSPI_ROLE_MENU_ITEM)
            return {AXError::attributeUnsupported, {}}; // a button's label is its title
        const auto text = textOf(object, 0);
        if (text.ok()) {
            // Only editable text is kept: toolkits tell of each of its changes (screen readers echo
            // typing from them), where a label may change with no text event at all.
            const QString& known = cacheOf(object).axRole;
            if (known == QLatin1String("AXTextArea") || known == QLatin1String("AXTextField")) {
                // A change told while this read waited is handled after it: this text may already be
                // the changed one, or not.
                if (owner().textEventQueued(self.busName()))
                    kept.textChanged(self.busName());
                kept.noteText(self, text.value, Clock::now());
            }
            return {AXError::success, AXValue(text.value)};
        }
        if (text.error != AXError::attributeUnsupported)
            return {text.error, {}};
        AtspiValue* value = atspi_accessible_get_value_iface(object);
        if (!value)
            return {AXError::attributeUnsupported, {}};
        GError* error = nullptr;
        const double number = owner().arm() ? atspi_value_get_current_value(value, &error) : 0;
        g_object_unref(value);
        if (error)
            return {owner().classify(error, busOf(object)), {}};
        return {AXError::success, AXValue(number)};
    }
    if (attribute == QLatin1String("AXURL")) {
        if (role.value != ATSPI_ROLE_DOCUMENT_WEB && role.value != ATSPI_ROLE_DOCUMENT_FRAME)
            return {AXError::attributeUnsupported, {}};
        const auto uri = documentURI(object);
        if (!uri.ok())
            return {uri.error, {}};
        const R address{AXError::success, AXValue(QUrl(uri.value))};
        kept.noteDocumentURI(self, address, Clock::now());
        return address;
    }
    const bool window = !isApplication && isWindow(object).value;
    if (attribute == QLatin1String("AXDocument")) {
        if (!window)
            return {AXError::attributeUnsupported, {}};
        AtspiAccessible* document = webDocumentIn(object);
        if (!document)
            return {AXError::attributeUnsupported, {}};
        const auto uri = documentURI(document);
        g_object_unref(document);
        if (!uri.ok())
            return {uri.error, {}};
        return {AXError::success, AXValue(uri.value)};
    }
    if (attribute == QLatin1String("AXWindow")) {
        if (isApplication)
            return {AXError::attributeUnsupported, {}};
        const auto found = windowOf(object);
        if (!found.ok())
            return {found.error, {}};
        const AXElement window = owner().wrap(found.value);
        kept.noteWindow(self, window);
        return {AXError::success, AXValue(window)};
    }
    if (attribute == QLatin1String("AXWindows") || attribute == QLatin1String("AXFocusedWindow")) {
        if (!isApplication)
            return {AXError::attributeUnsupported, {}};
        if (attribute == QLatin1String("AXFocusedWindow")) {
            // The window active last time, when it still is, without looking at every window.
            if (const auto previous = kept.lastActiveWindow(self)) {
                if (AtspiAccessible* last = Owner::object(*previous);
                    last && States(last).has(ATSPI_STATE_ACTIVE)) {
                    kept.noteActiveWindow(self, *previous, Clock::now());
                    return {AXError::success, AXValue(*previous)};
                }
            }
            AtspiAccessible* window = activeWindowOf(object);
            if (!window)
                return {AXError::noValue, {}};
            const AXElement active = owner().wrap(window);
            kept.noteActiveWindow(self, active, Clock::now());
            return {AXError::success, AXValue(active)};
        }
        auto children = childrenOf(object);
        if (!children.ok())
            return {children.error, {}};
        std::vector<AtspiAccessible*> windows;
        for (auto* child : children.value) {
            if (isWindow(child).value)
                windows.push_back(child);
            else
                g_object_unref(child);
        }
        children.value.clear();
        return {AXError::success, AXValue(wrapAll(windows))};
    }
    if (attribute == QLatin1String("AXFocusedUIElement")) {
        if (!isApplication && !window)
            return {AXError::attributeUnsupported, {}};
        AtspiAccessible* focused = focusedIn(object, isApplication, useEvents);
        if (!focused)
            return {owner().arm() ? AXError::noValue : AXError::cannotComplete, {}};
        return {AXError::success, AXValue(owner().wrap(focused))};
    }
    if (attribute == QLatin1String("AXFocused")) {
        return {AXError::success, AXValue(States(object).has(ATSPI_STATE_FOCUSED))};
    }
    if (attribute == QLatin1String("AXMinimized")) {
        if (!window)
            return {AXError::attributeUnsupported, {}};
        const States states(object);
        const bool minimized = states.has(ATSPI_STATE_ICONIFIED);
        if (states.set)
            kept.noteMinimized(self, minimized, Clock::now());
        return {AXError::success, AXValue(minimized)};
    }
    if (attribute == QLatin1String("AXPosition") || attribute == QLatin1String("AXSize")) {
        const auto extents = extentsOf(object);
        if (!extents.ok())
            return {extents.error, {}};
        kept.noteExtents(self, extents.value, Clock::now());
        if (attribute == QLatin1String("AXPosition"))
            return {AXError::success, AXValue(extents.value.topLeft())};
        return {AXError::success, AXValue(extents.value.size())};
    }
    if (attribute == QLatin1String("AXSelectedTextRange")) {
        AtspiText* text = atspi_accessible_get_text_iface(object);
        if (!text)
            return {AXError::attributeUnsupported, {}};
        GError* error = nullptr;
        const int selections = owner().arm() ? atspi_text_get_n_selections(text, &error) : -1;
        int start = 0;
        int end = 0;
        if (!error && selections > 0 && owner().arm()) {
            AtspiRange* r = atspi_text_get_selection(text, 0, &error);
            if (r) {
                start = r->start_offset;
                end = r->end_offset;
                g_free(r);
            }
        } else if (!error && owner().arm()) {
            start = end = atspi_text_get_caret_offset(text, &error);
        }
        if (error) {
            g_object_unref(text);
            return {owner().classify(error, busOf(object)), {}};
        }
        if (selections < 0) {
            g_object_unref(text);
            return {AXError::cannotComplete, {}};
        }
        AXError offsetsError = AXError::success;
        const auto offsets = textOffsetsOf(object, text, offsetsError);
        g_object_unref(text);
        if (!offsets)
            return {offsetsError, {}};
        const qint64 location = offsets->startToValue(start);
        const qint64 length = end > start ? std::max<qint64>(0, offsets->endToValue(end) - location) : 0;
        return {AXError::success, AXValue(AXTextRange{location, length})};
    }
    return {AXError::attributeUnsupported, {}};
}

AXError writeAttribute(AtspiAccessible* object, const QString& attribute, const AXValue& value) {
    if (attribute == QLatin1String("AXValue")) {
        const auto text = value.text();
        if (!text)
            return AXError::illegalArgument;
        AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(object);
        if (!editable)
            return AXError::attributeUnsupported;
        if (!owner().arm()) {
            g_object_unref(editable);
            return AXError::cannotComplete;
        }
        GError* error = nullptr;
        const gboolean ok =
            atspi_editable_text_set_text_contents(editable, text->toUtf8().constData(), &error);
        g_object_unref(editable);
        owner().cache().textChanged(busOf(object)); // whatever came of it, the kept text is old
        if (error)
            return owner().classify(error, busOf(object));
        return ok ? AXError::success : AXError::failure;
    }
    if (attribute == QLatin1String("AXFocused")) {
        const auto flag = value.boolean();
        if (!flag)
            return AXError::illegalArgument;
        if (!*flag)
            return AXError::success;
        AtspiComponent* component = atspi_accessible_get_component_iface(object);
        if (!component)
            return AXError::attributeUnsupported;
        GError* error = nullptr;
        const gboolean ok = owner().arm() ? atspi_component_grab_focus(component, &error) : FALSE;
        g_object_unref(component);
        if (error)
            return owner().classify(error, busOf(object));
        return ok ? AXError::success : AXError::cannotComplete;
    }
    if (attribute == QLatin1String("AXSelectedTextRange")) {
        const auto range = value.range();
        if (!range || range->location < 0 || range->length < 0)
            return AXError::illegalArgument;
        AtspiText* text = atspi_accessible_get_text_iface(object);
        if (!text)
            return AXError::attributeUnsupported;
        AXError offsetsError = AXError::success;
        const auto offsets = textOffsetsOf(object, text, offsetsError);
        if (!offsets) {
            g_object_unref(text);
            return offsetsError;
        }
        const qint64 from = offsets->startToApplication(range->location);
        const qint64 to =
            range->length == 0 ? from : offsets->endToApplication(range->location + range->length);
        if (to > std::numeric_limits<int>::max()) {
            g_object_unref(text);
            return AXError::illegalArgument;
        }
        GError* error = nullptr;
        gboolean ok = FALSE;
        const int start = int(from);
        const int end = int(to);
        if (owner().arm()) {
            if (range->length == 0) {
                ok = atspi_text_set_caret_offset(text, start, &error);
            } else {
                const int selections = atspi_text_get_n_selections(text, &error);
                if (!error && owner().arm())
                    ok = selections > 0 ? atspi_text_set_selection(text, 0, start, end, &error)
                                        : atspi_text_add_selection(text, start, end, &error);
            }
        }
        g_object_unref(text);
        if (error)
            return owner().classify(error, busOf(object));
        return ok ? AXError::success : AXError::failure;
    }
    return AXError::attributeUnsupported;
}

AXResult<bool> settable(AtspiAccessible* object, const QString& attribute) {
    if (attribute == QLatin1String("AXValue")) {
        const auto role = roleOf(object);
        if (!role.ok())
            return {role.error, false};
        AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(object);
        if (editable)
            g_object_unref(editable);
        return {AXError::success, editable != nullptr && States(object).has(ATSPI_STATE_EDITABLE)};
    }
    if (attribute == QLatin1String("AXSelectedTextRange")) {
        AtspiText* text = atspi_accessible_get_text_iface(object);
        if (text)
            g_object_unref(text);
        return {AXError::success, text != nullptr && States(object).has(ATSPI_STATE_EDITABLE)};
    }
    if (attribute == QLatin1String("AXFocused"))
        return {AXError::success, States(object).has(ATSPI_STATE_FOCUSABLE)};
    return {AXError::success, false};
}

} // namespace Atspi
