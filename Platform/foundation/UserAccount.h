#pragma once

#include <QString>

namespace UserAccount {

// The full name of the user running the process (the first field of the account's GECOS entry);
// empty when the account has none.
QString fullName();

} // namespace UserAccount
