#pragma once

#include "Platform/tray/TrayHostWatch.h"

// Tray hosts as a test sets them; a change is told to the observers at once (main thread).
class FakeTrayHostWatch final : public TrayHostWatch {
public:
    bool xembedHostPresent() const override { return xembed_; }
    bool statusNotifierHostPresent() const override { return sni_; }

    void setXEmbedHost(bool present) {
        xembed_ = present;
        answersChanged();
    }
    void setStatusNotifierHost(bool present) {
        sni_ = present;
        answersChanged();
    }

private:
    bool xembed_ = false;
    bool sni_ = false;
};
