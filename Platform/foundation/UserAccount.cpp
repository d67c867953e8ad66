#include "UserAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace UserAccount {

QString fullName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_gecos)
        return {};
    const QString gecos = QString::fromLocal8Bit(result->pw_gecos);
    return gecos.section(QLatin1Char(','), 0, 0).trimmed();
}

} // namespace UserAccount
