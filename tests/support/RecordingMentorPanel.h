#pragma once

#include "mentor/MentorPanel.h"

#include <QStringList>

#include <optional>
#include <vector>

// A mentor panel that writes down every call the coordinator makes ("show loading(-)",
// "update rewrite(<measure>: <text>)", "hide", "dismiss") and lets a test act as the user.
class RecordingMentorPanel final : public MentorPanel {
public:
    using State = MentorPanel::State;

    static QString describe(const State& state) {
        switch (state.kind) {
        case State::Kind::loading:
            return "loading(" + state.measure.value_or("-") + ")";
        case State::Kind::rewrite:
            return "rewrite(" + state.measure.value_or("?") + ": " + state.result.rewritten + ")";
        case State::Kind::failed:
            return "failed(" + state.reason + ")";
        case State::Kind::blocked:
            return QStringLiteral("blocked");
        case State::Kind::noText:
            return QStringLiteral("noText");
        }
        return {};
    }

    void show(const State& state, const std::optional<QRectF>& anchorRect) override {
        visible = true;
        current = state;
        anchors.push_back(anchorRect);
        calls << "show " + describe(state);
    }
    void update(const State& state) override {
        current = state;
        calls << "update " + describe(state);
    }
    void updateLoadingMeasure(const QString& measure) override {
        if (current.kind == State::Kind::loading)
            current.measure = measure;
        calls << "measure " + measure;
    }
    void hide() override {
        visible = false;
        calls << QStringLiteral("hide");
    }
    void dismiss() override {
        hide();
        calls << QStringLiteral("dismiss");
        if (onDismiss)
            onDismiss();
    }
    bool isVisible() const override { return visible; }

    // The user's gestures.
    void accept(const QString& text, bool edited = false) {
        onAccept(text, current.measure.value_or(""), edited);
    }
    void pickLens(const QString& to) { onLensSwitch(current.measure.value_or(""), to); }

    bool visible = false;
    State current;
    QStringList calls;
    std::vector<std::optional<QRectF>> anchors;
};
