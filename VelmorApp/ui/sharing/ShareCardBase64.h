#pragma once

#include <QString>

#include <functional>
#include <optional>

// A link-preview card as the share payload carries it: drawn by `render` (which returns the file it
// wrote or throws), read whole, encoded as base64 without line breaks, and its file removed whether
// the read worked or not. A failure logs `failurePrefix` and the error's description and gives none:
// the share goes on without a preview. An empty prefix logs nothing. The day's and the week's cards share
// this one road.
namespace ShareCardBase64 {

std::optional<QString> read(const std::function<QString()>& render, const QString& failurePrefix);

} // namespace ShareCardBase64
