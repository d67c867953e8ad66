#pragma once

#include <QString>

// The tests a prompt passes before its text is quoted back to the user or sent as an example.
// Pure functions; any thread.
namespace PromptCallbackSelector {

// Posted once the name data has loaded: until then the gate fails every text on the GUI thread, so a
// view that quoted nothing then may ask again.
inline const QString nameDataDidLoad = QStringLiteral("com.quorrin.velmorith.nameDataDidLoad");

// True when the text holds no e-mail address, no phone number and no name of a person or a place.
// While the name data cannot tell (still loading, for the GUI thread; or failed to load), false.
bool passesPIIGate(const QString& text);

// True when the text names a SHA-256 digest, opens a PEM block, or holds a long unbroken run that
// looks like a hash, a key or Base64 data.
bool isOpaqueExemplar(const QString& text);

} // namespace PromptCallbackSelector
