#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

class XTestDriver;

// The mentor probe (tests/ui/mentor/mentor_probe.cc) on the test desktop, with folders of its own (so
// its log holds only this run), and what the desktop tests do to the desktop around it.
class MentorProbe {
public:
    struct Panel {
        bool visible = false;
        QString state;
        QRect geometry; // Qt global coordinates
    };

    explicit MentorProbe(const QStringList& allowed = {});
    ~MentorProbe();

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Sends a command and returns the rest of the answer line starting with `answer`.
    std::optional<QString> ask(const QString& command, const QString& answer, int ms = 5000);
    std::optional<QRect> rect(const QString& command);
    std::optional<Panel> where();
    // The rewrite view's text.
    QString value();
    bool holdsKeyboard();

    // Waits for the line "state <state>" among the lines not yet looked at.
    bool awaitState(const QString& state, int ms = 10000);
    // Waits for a "dismissed" not yet counted; then how many came since the last count.
    bool awaitDismissed(int ms = 5000);
    int takeDismissals(int settleMs = 300);

    // The probe's log so far.
    QString log() const;

private:
    bool awaitLine(const QString& prefix, int ms, QString* rest = nullptr);
    void readLines(int ms);

    QProcess process_;
    QString logFile_;
    pid_t pid_ = 0;
    QStringList lines_;
    int looked_ = 0;     // lines already matched by awaitLine
    int dismissals_ = 0; // "dismissed" lines not yet taken
    int counted_ = 0;    // lines already scanned for "dismissed"
};

namespace mentordesktop {

// Ctrl+Shift+M, the mentor's default chord.
void pressChord(XTestDriver& x);
void click(XTestDriver& x, QPoint at);
// Root's width and height in pixels.
QSize screenSize();
// The screen as `import -window root` sees it.
QImage grabScreen();

} // namespace mentordesktop
