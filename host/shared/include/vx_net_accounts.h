// The local groups and normal user accounts of this computer, as the
// administrator and owner lists of the option pages show them.
#pragma once

#include <string>
#include <vector>

namespace vxh {

// Every local group as "[name]", then every normal user account as "name",
// in the order NetApi gives them. An enumeration that fails keeps what it
// had read so far.
std::vector<std::string> ListLocalGroupsAndUsers();

}  // namespace vxh
