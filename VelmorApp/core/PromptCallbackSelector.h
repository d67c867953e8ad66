#pragma once

#include <QString>

// The tests a prompt passes before its text is quoted back to the user or sent as an example.
// Pure functions; any thread.
namespace PromptCallbackSelector {

// True when the text holds no e-mail address, no phone number and no name of a person or a place.
bool passesPIIGate(const QString& text);

// True when the text names a SHA-256 digest, opens a PEM block, or holds a long unbroken run that
// looks like a hash, a key or Base64 data.
bool isOpaqueExemplar(const QString& text);

} // namespace PromptCallbackSelector
