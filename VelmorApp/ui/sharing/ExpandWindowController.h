#pragma once

#include "ui/menubar/ExpandWindow.h"
#include "ui/sharing/ShareServices.h"
#include "ui/sharing/WallShareRenderer.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class CloseOnCommandWWindow;
class ExpandWallContentView;
class QTimer;
class UserDefaults;

// The expanded day wall: one day's tiles large in their own window, stepped back and forth through
// the days that have prompts (never past today, never before the first prompt's local day), and
// shared from there. The window is kept when it closes (its close calls onClose, with which the
// opener lets go) and keeps its place and size across launches. Main thread.
class ExpandWindowController final : public QObject, public ExpandWindow {
    Q_OBJECT
public:
    struct Dependencies {
        ShareServices sharing;
        UserDefaults* defaults = nullptr; // UserDefaults::standard(): the window's frame
    };

    static constexpr int defaultWidth = 880;
    static constexpr int defaultHeight = 640;
    static inline const QString frameKey = QStringLiteral("windowFrame.QuorrinExpandWindow");

    explicit ExpandWindowController(const QString& initialDate);
    ExpandWindowController(const QString& initialDate, Dependencies dependencies, QObject* parent = nullptr);
    ~ExpandWindowController() override;

    void refresh() override;
    void present() override;

    // Today's day key at `now` in the current time zone.
    static QString todayISODate(const QDateTime& now = QDateTime::currentDateTime());
    // The day's link-preview card as base64 PNG, none when it fails (logged). Main thread.
    static std::optional<QString> renderOGImageBase64(const WallShareRenderer::WallComposition& composition);

    // By whole days; does nothing past today, before the first day with prompts, or for a shown
    // key that does not parse.
    void navigate(int days);
    void showToday();

    const QString& displayedDate() const { return displayedDate_; }
    CloseOnCommandWWindow* window() const { return window_.get(); }
    ExpandWallContentView* wallContent() const { return wallContent_; }
    // The first day with an unassisted prompt, in the current time zone; none without prompts.
    std::optional<QDate> earliestDay() const;

private:
    void updateTitle();
    void saveFrame();
    void windowWillClose();
    QDate today() const;

    Dependencies deps_;
    QString displayedDate_;
    std::unique_ptr<CloseOnCommandWWindow> window_;
    ExpandWallContentView* wallContent_ = nullptr; // the window's child
    QTimer* frameSaver_ = nullptr;                 // child
    bool restored_ = false;
    bool shown_ = false;
};
