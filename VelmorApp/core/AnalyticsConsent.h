#pragma once

#include <QtGlobal>

// The user's analytics consent: a flag in the standard preferences (absent means granted) and a
// generation that moves on with every change, so work observed under an older consent can tell.
namespace AnalyticsConsent {

struct Snapshot {
    bool granted = true;
    quint64 generation = 0;
};

// The stored consent; reading takes no lock.
bool granted();
// Stores the consent, marks it as asked and bumps the generation, under the consent lock.
// Only Analytics::setOptedIn calls this.
void setGranted(bool value);
// The consent and the generation, read together under the consent lock.
Snapshot snapshot();
// Forgets the stored choice and bumps the generation. An explicit opt-out is kept: forgetting
// the identity must never turn a user who said no into one who said yes.
void reset();

} // namespace AnalyticsConsent
