#pragma once

#include "services/RewritePrompts.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

// The floating panel beside the AI app's prompt field, as the mentor coordinator drives it: it shows
// one State at a time, places itself at an anchor, closes itself on the usual gestures and reports
// the user's choices through its three callbacks. It knows nothing of drafts, services or the store.
// The window that implements it is built elsewhere; the coordinator only sees these operations.
// Main thread only; the callbacks are never called from inside show() or update().
class MentorPanel {
public:
    // The one vocabulary between the coordinator and its panel.
    struct State {
        enum class Kind { loading, rewrite, failed, blocked, noText };

        Kind kind = Kind::noText;
        std::optional<QString> measure;       // loading: the lens once chosen; rewrite: the lens used
        RewritePrompts::RewriteResult result; // rewrite only
        QString reason;                       // failed only: the sentence shown

        static State loading(std::optional<QString> measure = std::nullopt) {
            return {Kind::loading, std::move(measure), {}, {}};
        }
        static State rewrite(const QString& measure, const RewritePrompts::RewriteResult& result) {
            return {Kind::rewrite, measure, result, {}};
        }
        static State failed(const QString& reason) { return {Kind::failed, std::nullopt, {}, reason}; }
        static State blocked() { return {Kind::blocked, std::nullopt, {}, {}}; }
        static State noText() { return {Kind::noText, std::nullopt, {}, {}}; }

        friend bool operator==(const State& a, const State& b) {
            return a.kind == b.kind && a.measure == b.measure && a.result.rewritten == b.result.rewritten &&
                   a.result.whyThisLens == b.result.whyThisLens && a.reason == b.reason;
        }
    };

    virtual ~MentorPanel() = default;

    // The user picked another lens chip: the shown rewrite's measure, then the chosen one.
    std::function<void(const QString& from, const QString& to)> onLensSwitch;
    // The user accepted: the text as the panel holds it (trimmed), the shown measure, whether edited.
    std::function<void(const QString& text, const QString& measure, bool edited)> onAccept;
    // Every dismiss(), whatever caused it.
    std::function<void()> onDismiss;

    // Applies the state, places the panel at the anchor (screen coordinates, origin bottom-left; none
    // places it in the top-right corner of the visible area), orders it front without taking focus
    // from the AI app, and installs the dismiss gestures afresh.
    virtual void show(const State& state, const std::optional<QRectF>& anchorRect) = 0;
    // Applies the state in place.
    virtual void update(const State& state) = 0;
    // Names the chosen lens on a loading view; otherwise nothing.
    virtual void updateLoadingMeasure(const QString& measure) = 0;
    // Orders the panel out without calling onDismiss.
    virtual void hide() = 0;
    // hide(), then onDismiss.
    virtual void dismiss() = 0;
    virtual bool isVisible() const = 0;
};
