// The settings pages' keywords: the remote server's, e-mail and proxy
// settings of VEXLANE.INI to page variables and back. Stored passwords
// never go to a page; an empty password field keeps the stored one.
#pragma once

#include <string>

#include "remote_request.h"

namespace vxh::remote {

// Runs "%loadOptRemote%" ... "%SaveOptProxy%" (word, any case). False when
// the word is none of them or the file cannot be written.
bool RunSettingsKeyword(const std::string& word, Request& request, const std::string& ini_path);

}  // namespace vxh::remote
