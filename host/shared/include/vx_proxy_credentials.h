// [Defaults] HTTPProxyAuth: the HTTP proxy's "user:password", stored in
// vx_ui's password form, which the engine reads too. A value written in the
// clear by an older version still reads.
#pragma once

#include <string>

namespace vxh {

std::string ReadProxyCredentials();
// An empty text stores an empty key. False when the write failed.
bool WriteProxyCredentials(const std::string& user_colon_password);

}  // namespace vxh
