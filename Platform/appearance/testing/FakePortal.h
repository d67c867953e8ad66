#pragma once

#include <QDBusVirtualObject>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

#include <atomic>

// xdg-desktop-portal's Settings interface on a bus of the test's own: Read answers from a table
// (a missing entry is the portal's NotFound error), `change` updates the table and emits
// SettingChanged. Values are given as their D-Bus types (uint for the colour scheme, bool for
// GNOME's switches).
class FakePortal final : public QDBusVirtualObject {
    Q_OBJECT
public:
    using Key = QPair<QString, QString>; // namespace, key

    explicit FakePortal(QString busAddress);
    ~FakePortal() override;

    // Claims the portal's name and object; false when the bus refused.
    bool start();

    void set(const QString& nameSpace, const QString& key, const QVariant& value);
    void change(const QString& nameSpace, const QString& key, const QVariant& value);

    int readCount() const { return reads_.load(); }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QString connectionName_;
    QString busAddress_;
    QMap<Key, QVariant> values_;
    std::atomic<int> reads_{0};
};
