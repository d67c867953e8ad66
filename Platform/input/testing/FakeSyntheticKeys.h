#pragma once

#include "Platform/input/SyntheticKeys.h"

#include <functional>
#include <vector>

// Records every post and answers with a chosen result.
class FakeSyntheticKeys final : public SyntheticKeys {
public:
    struct Post {
        int keyCode;
        quint64 flags;
    };
    bool post(int keyCode, quint64 flags) override {
        posts.push_back({keyCode, flags});
        if (onPost)
            onPost();
        return deliver;
    }
    std::vector<Post> posts;
    bool deliver = true;
    std::function<void()> onPost; // e.g. the target app reading the pasteboard
};
