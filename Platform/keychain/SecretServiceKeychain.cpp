// GLib's headers name struct fields "signals", which Qt defines as a keyword: include them first.
#include <libsecret/secret.h>

#include "SecretServiceKeychain.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

const SecretSchema* schema() {
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = "com.quorrin.velmorith.GenericPassword";
        // Items written by other tools with the same service and account still match.
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &value;
}

std::int32_t statusFor(const GError* error, std::int32_t fallback = KeychainStatus::internalComponent) {
    if (!error)
        return fallback;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return KeychainStatus::userCanceled;
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_ACCESS_DENIED:
        case G_DBUS_ERROR_AUTH_FAILED:
            return KeychainStatus::authFailed;
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            return KeychainStatus::notAvailable;
        default:
            return fallback;
        }
    }
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return KeychainStatus::interactionNotAllowed;
    if (error->domain == G_IO_ERROR) // no session bus at all
        return KeychainStatus::notAvailable;
    return fallback;
}

// Owns one GError for the length of a call.
struct ErrorSlot {
    GError* error = nullptr;
    ~ErrorSlot() { g_clear_error(&error); }
    GError** out() {
        g_clear_error(&error);
        return &error;
    }
};

// Bounds one keychain call: when the limit passes first, every libsecret call still waiting under the
// cancellable is cancelled. A service that never answers would otherwise hold the caller for 25 s per
// D-Bus message, several messages a call.
class CallDeadline {
public:
    explicit CallDeadline(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
        watcher_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (!finished_.wait_for(lock, limit, [this] { return done_; })) {
                cutOff_ = true;
                g_cancellable_cancel(cancellable_);
            }
        });
    }
    ~CallDeadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_all();
        watcher_.join();
        g_object_unref(cancellable_);
    }
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;

    GCancellable* cancellable() const { return cancellable_; }
    // A call cut off by the limit has not learnt anything about the item: the keychain was not
    // available, which never reads as "not found".
    std::int32_t answer(std::int32_t status) {
        std::lock_guard lock(mutex_);
        return cutOff_ && status != KeychainStatus::success ? KeychainStatus::notAvailable : status;
    }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    bool cutOff_ = false;
    std::thread watcher_;
};

// Owns a GList of GObjects.
struct ObjectList {
    GList* list = nullptr;
    ObjectList() = default;
    explicit ObjectList(GList* l) : list(l) {}
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;
    ~ObjectList() { g_list_free_full(list, g_object_unref); }
};

template <typename T> struct ObjectRef {
    T* object = nullptr;
    ObjectRef() = default;
    explicit ObjectRef(T* o) : object(o) {}
    ObjectRef(const ObjectRef&) = delete;
    ObjectRef& operator=(const ObjectRef&) = delete;
    ~ObjectRef() {
        if (object)
            g_object_unref(object);
    }
};

// The attribute table of a query; the texts live as long as the table.
class Attributes {
public:
    Attributes(const QString& service, const std::optional<QString>& account)
        : service_(service.toUtf8()), account_(account ? account->toUtf8() : QByteArray()),
          table_(g_hash_table_new(g_str_hash, g_str_equal)) {
        g_hash_table_insert(table_, const_cast<char*>("service"), service_.data());
        if (account)
            g_hash_table_insert(table_, const_cast<char*>("account"), account_.data());
    }
    ~Attributes() { g_hash_table_unref(table_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    GHashTable* table() const { return table_; }

private:
    QByteArray service_;
    QByteArray account_;
    GHashTable* table_;
};

struct Connection {
    ObjectRef<SecretService> service;
    std::int32_t status = KeychainStatus::success;
};

void connect(Connection& connection, GCancellable* cancellable) {
    ErrorSlot slot;
    connection.service.object = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, slot.out());
    if (!connection.service.object)
        connection.status = statusFor(slot.error, KeychainStatus::notAvailable);
}

// Unlocks `objects` (items or collections) through the desktop's prompt.
std::int32_t unlock(SecretService* service, GList* objects, GCancellable* cancellable) {
    ErrorSlot slot;
    GList* unlocked = nullptr;
    const gint count = secret_service_unlock_sync(service, objects, cancellable, &unlocked, slot.out());
    ObjectList owned(unlocked);
    if (slot.error)
        return statusFor(slot.error, KeychainStatus::interactionNotAllowed);
    if (count < static_cast<gint>(g_list_length(objects)))
        return KeychainStatus::userCanceled; // the prompt was dismissed
    return KeychainStatus::success;
}

// The matching items, all of them unlocked. An empty list means none exists.
std::int32_t findUnlocked(SecretService* service, const Attributes& attributes, ObjectList& items,
                          GCancellable* cancellable) {
    ErrorSlot slot;
    items.list = secret_service_search_sync(service, schema(), attributes.table(), SECRET_SEARCH_ALL, cancellable,
                                            slot.out());
    if (slot.error)
        return statusFor(slot.error);
    GList* locked = nullptr;
    for (GList* l = items.list; l; l = l->next)
        if (secret_item_get_locked(SECRET_ITEM(l->data)))
            locked = g_list_append(locked, l->data);
    std::int32_t status = KeychainStatus::success;
    if (locked)
        status = unlock(service, locked, cancellable);
    g_list_free(locked);
    return status;
}

// Connects to the service and finds the unlocked items matching `attributes`.
std::int32_t connectAndFind(Connection& connection, const Attributes& attributes, ObjectList& items,
                            GCancellable* cancellable) {
    connect(connection, cancellable);
    if (connection.status != KeychainStatus::success)
        return connection.status;
    return findUnlocked(connection.service.object, attributes, items, cancellable);
}


// The collection new items go into, unlocked.
std::int32_t defaultCollection(SecretService* service, ObjectRef<SecretCollection>& collection,
                               GCancellable* cancellable) {
    ErrorSlot slot;
    collection.object =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable,
                                                         slot.out());
    if (slot.error)
        return statusFor(slot.error);
    if (!collection.object)
        return KeychainStatus::notAvailable; // no keyring to keep items in
    if (!secret_collection_get_locked(collection.object))
        return KeychainStatus::success;
    GList* objects = g_list_append(nullptr, collection.object);
    const std::int32_t status = unlock(service, objects, cancellable);
    g_list_free(objects);
    return status;
}

// What a search that matched nothing means: "not found" only when a usable keyring answered, since an
// item may hide in a keyring that is locked or missing.
std::int32_t nothingMatched(SecretService* service, GCancellable* cancellable) {
    ObjectRef<SecretCollection> collection;
    const auto status = defaultCollection(service, collection, cancellable);
    return status == KeychainStatus::success ? KeychainStatus::itemNotFound : status;
}

SecretValue* valueOf(const QByteArray& data) {
    return secret_value_new(data.constData(), data.size(), "text/plain");
}

KeychainItems::ReadResult readItem(const QString& service, const QString& account, GCancellable* c) {
    Connection connection;
    const Attributes attributes(service, account);
    ObjectList items;
    if (const auto status = connectAndFind(connection, attributes, items, c); status != KeychainStatus::success)
        return {status, {}};
    if (!items.list)
        return {nothingMatched(connection.service.object, c), {}};
    auto* item = SECRET_ITEM(items.list->data);
    ErrorSlot slot;
    if (!secret_item_load_secret_sync(item, c, slot.out()))
        return {statusFor(slot.error), {}};
    SecretValue* value = secret_item_get_secret(item);
    if (!value)
        return {KeychainStatus::internalComponent, {}};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray data(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return {KeychainStatus::success, data};
}

std::int32_t updateItem(const QString& service, const QString& account, const QByteArray& data, GCancellable* c) {
    Connection connection;
    const Attributes attributes(service, account);
    ObjectList items;
    if (const auto status = connectAndFind(connection, attributes, items, c); status != KeychainStatus::success)
        return status;
    if (!items.list)
        return nothingMatched(connection.service.object, c);
    SecretValue* value = valueOf(data);
    ErrorSlot slot;
    const bool stored = secret_item_set_secret_sync(SECRET_ITEM(items.list->data), value, c, slot.out());
    secret_value_unref(value);
    return stored ? KeychainStatus::success : statusFor(slot.error);
}

std::int32_t addItem(const QString& service, const QString& account, const QByteArray& data, GCancellable* c) {
    Connection connection;
    const Attributes attributes(service, account);
    ObjectList items;
    if (const auto status = connectAndFind(connection, attributes, items, c); status != KeychainStatus::success)
        return status;
    if (items.list)
        return KeychainStatus::duplicateItem;
    ObjectRef<SecretCollection> collection;
    if (const auto status = defaultCollection(connection.service.object, collection, c); status != KeychainStatus::success)
        return status;
    const QByteArray label = (service + QStringLiteral(": ") + account).toUtf8();
    SecretValue* value = valueOf(data);
    ErrorSlot slot;
    ObjectRef<SecretItem> created(secret_item_create_sync(collection.object, schema(), attributes.table(),
                                                          label.constData(), value, SECRET_ITEM_CREATE_NONE,
                                                          c, slot.out()));
    secret_value_unref(value);
    return created.object ? KeychainStatus::success : statusFor(slot.error);
}

std::int32_t removeItems(const QString& service, const std::optional<QString>& account, GCancellable* c) {
    Connection connection;
    const Attributes attributes(service, account);
    ObjectList items;
    if (const auto status = connectAndFind(connection, attributes, items, c); status != KeychainStatus::success)
        return status;
    if (!items.list)
        return nothingMatched(connection.service.object, c);
    for (GList* l = items.list; l; l = l->next) {
        ErrorSlot slot;
        if (!secret_item_delete_sync(SECRET_ITEM(l->data), c, slot.out()))
            return statusFor(slot.error);
    }
    return KeychainStatus::success;
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain(std::chrono::milliseconds callLimit) : callLimit_(callLimit) {}

KeychainItems::ReadResult SecretServiceKeychain::read(const QString& service, const QString& account) {
    CallDeadline deadline(callLimit_);
    ReadResult result = readItem(service, account, deadline.cancellable());
    result.status = deadline.answer(result.status);
    if (result.status != KeychainStatus::success)
        result.data.clear();
    return result;
}

std::int32_t SecretServiceKeychain::update(const QString& service, const QString& account, const QByteArray& data) {
    CallDeadline deadline(callLimit_);
    return deadline.answer(updateItem(service, account, data, deadline.cancellable()));
}

std::int32_t SecretServiceKeychain::add(const QString& service, const QString& account, const QByteArray& data) {
    CallDeadline deadline(callLimit_);
    return deadline.answer(addItem(service, account, data, deadline.cancellable()));
}

std::int32_t SecretServiceKeychain::remove(const QString& service, const std::optional<QString>& account) {
    CallDeadline deadline(callLimit_);
    return deadline.answer(removeItems(service, account, deadline.cancellable()));
}
