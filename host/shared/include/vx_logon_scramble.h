// The reversible form in which the service logon password is kept in
// [Defaults] Password: a 40-byte block written as "%02x" text. The service
// start-up and the service logon option page use the same pair.
#pragma once

#include <string>

namespace vxh {

inline constexpr int kLogonBlockSize = 40;

// The password is cut to 39 characters (the block holds its terminator).
std::string scramble_logon_password(const std::string& password);

// Empty when the text is not 80 hex digits.
std::string unscramble_logon_password(const std::string& hex);

}  // namespace vxh
