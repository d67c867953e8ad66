#pragma once

#include <QObject>

#include <functional>

// The demo's chord while the demo shows: an application-wide filter that takes every key press of
// M with Ctrl and Shift held (other modifiers allowed), calls `onChord` and swallows the press, so
// no widget sees it. Everything else passes. Installed while the object lives.
class DemoKeyMonitor final : public QObject {
    Q_OBJECT
public:
    explicit DemoKeyMonitor(std::function<void()> onChord, QObject* parent = nullptr);
    ~DemoKeyMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onChord_;
};
