#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QImage>
#include <QList>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>

class AtspiShowWatch;

// The AT-SPI states the tests ask about (their bit in the object's state set).
enum class AtspiState : unsigned { active = 1, enabled = 8, focused = 12, showing = 25 };

// One object on the accessibility bus: the owning connection's name and its object path.
struct AtspiObject {
    QString service;
    QDBusObjectPath path;
};

// Reads another program's widgets as a screen reader does, over the session's accessibility bus
// (AT-SPI's D-Bus protocol). For test processes reading the programs they start on the test
// desktop; never aimed at this process itself (Qt answers such calls on the GUI thread that waits).
class AtspiReader {
public:
    // Connects to the session's accessibility bus; `error()` says why when it cannot.
    AtspiReader();
    ~AtspiReader();
    AtspiReader(const AtspiReader&) = delete;
    AtspiReader& operator=(const AtspiReader&) = delete;

    bool isConnected() const;
    const QString& error() const { return error_; }

    // The application the process `pid` registered, waited for up to `timeoutMs` (running events).
    std::optional<AtspiObject> application(qint64 pid, int timeoutMs = 10000);
    // Depth first below `root` (at most `maxDepth` levels), the first object named `name`, waited
    // for up to `timeoutMs`.
    std::optional<AtspiObject> find(const AtspiObject& root, const QString& name, int timeoutMs = 10000,
                                    int maxDepth = 12);

    QList<AtspiObject> children(const AtspiObject& object);
    // The object's parent on the bus (a popup's is its application, which does not list it); none at
    // the root.
    std::optional<AtspiObject> parent(const AtspiObject& object);
    QString name(const AtspiObject& object);
    QString roleName(const AtspiObject& object);
    // What the object's Text interface holds (a label's shown text, a field's contents); empty when it
    // has none.
    QString text(const AtspiObject& object);
    // A property of one of the object's interfaces ("org.a11y.atspi.Value", "CurrentValue").
    QVariant property(const AtspiObject& object, const QString& interface, const QString& name);
    // The object's state set as one mask (bit n: state n); 0 when it cannot be read.
    quint64 states(const AtspiObject& object);
    bool has(const AtspiObject& object, AtspiState state) {
        return states(object) & (quint64(1) << unsigned(state));
    }
    // The object's extents on the screen (ATSPI_COORD_TYPE_SCREEN); none when it has no Component.
    std::optional<QRect> extents(const AtspiObject& object);
    // Runs the object's action of that name (case-insensitive); false when it has none or it failed.
    bool doAction(const AtspiObject& object, const QString& actionName);
    QDBusMessage call(const AtspiObject& object, const QString& interface, const QString& method,
                      const QVariantList& args = {});

    // From now on, notes every object an application announces as it shows ("object:state-changed:
    // showing"): how popups (menus, the popover), which are no children of their application on the
    // bus, are found. Applications hear of the listener a moment later: call it well before the
    // popup opens.
    void watchShowing();
    // The objects announced since `watchShowing()` (running events), oldest first.
    QList<AtspiObject> shownSinceWatching();

private:
    std::optional<AtspiObject> findNow(const AtspiObject& root, const QString& name, int depth, int maxDepth);

    QString connectionName_;
    std::optional<QDBusConnection> bus_;
    QString error_;
    std::unique_ptr<AtspiShowWatch> showWatch_;
};

// Why the test desktop cannot be used (a component is missing, or no display), or none.
std::optional<QString> missingTestDesktop();
// The test desktop's X display (tests/run-in-session.sh starts it); empty without one.
QString testDisplay();
// The environment of a Qt program started on the test desktop for the accessibility bus to read: its
// X display, Qt's X11 platform, the accessibility bridge always on, no leak report.
QProcessEnvironment testDesktopEnvironment();
// What the test desktop's screen shows (a root grab with `import`), cut to `area` when one is given;
// a null image when the grab failed.
QImage testScreen(const QRect& area = {});
