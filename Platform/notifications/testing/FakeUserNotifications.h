#pragma once

#include "Platform/notifications/UserNotifications.h"

#include <vector>

// Records what is posted and answers at once; taps are injected by the test.
class FakeUserNotifications final : public UserNotifications {
public:
    void add(const Request& request, Completion completion) override {
        posted.push_back(request);
        if (completion)
            completion(addError);
    }
    void getSettings(SettingsCompletion completion) override {
        ++settingsReads;
        if (completion)
            completion(settings);
    }
    void requestAuthorization(AuthorizationCompletion completion) override {
        ++authorizationRequests;
        if (completion)
            completion(grant, grant ? std::nullopt : std::optional<QString>("denied"));
    }
    void setTapHandler(TapHandler handler) override { tapHandler = std::move(handler); }

    void tap(const QVariantMap& userInfo) {
        if (tapHandler)
            tapHandler(userInfo);
    }

    std::vector<Request> posted;
    std::optional<QString> addError;
    Settings settings{AuthorizationStatus::Authorized, true};
    bool grant = true;
    int settingsReads = 0;
    int authorizationRequests = 0;
    TapHandler tapHandler;
};
