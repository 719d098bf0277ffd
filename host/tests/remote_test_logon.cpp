// The tests' password check: two accounts drawn for this build folder, so
// wrong passwords, unknown users and lock-out can be tested where the
// system's own check accepts anything.
#include <string>

#include "remote_logon.h"
#include "remote_test_accounts.h"

namespace vxh::remote {

namespace {

bool SameText(const std::string& a, const char* b) {
  std::string other = b;
  unsigned diff = static_cast<unsigned>(a.size() ^ other.size());
  for (size_t i = 0; i < a.size() && i < other.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ other[i]);
  return diff == 0;
}

}  // namespace

bool CheckLogonPassword(const std::string& user, const std::string&, const std::string& password) {
  bool admin = SameText(user, VX_TEST_ADMIN_USER) & SameText(password, VX_TEST_ADMIN_PASSWORD);
  bool plain = SameText(user, VX_TEST_PLAIN_USER) & SameText(password, VX_TEST_PLAIN_PASSWORD);
  return admin || plain;
}

bool LogonCheckerWorks() { return true; }

bool LogonPrivilegeMissing() { return false; }

}  // namespace vxh::remote
