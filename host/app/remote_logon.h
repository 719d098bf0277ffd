// The one password check of remote logons. The program's build checks
// through the system; the tests' build of the program links its own.
#pragma once

#include <string>

namespace vxh::remote {

// True when the user's password is right.
bool CheckLogonPassword(const std::string& user, const std::string& domain, const std::string& password);

// False when the platform's check accepts anything (as Wine's does): the
// server then lets nobody in. Asked once when the server starts.
bool LogonCheckerWorks();

// True when this process lacks the privilege that password checks need
// (LogonUser fails with error 1314): the server is then not started.
bool LogonPrivilegeMissing();

// True when user is a member of the local group (indirect memberships too).
bool UserInLocalGroup(const std::string& user, const std::string& group);

}  // namespace vxh::remote
