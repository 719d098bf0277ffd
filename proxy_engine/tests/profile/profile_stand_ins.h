// What the proxy engine's registration gives these tests' build: the data
// folder profile files live in.
#pragma once

#include <string>

void SetProfileDataFolder(const std::string& folder);

// The web-log engine's reading of a stored login: the user name and
// password it takes from a profile file whose [Profile] section holds
// these two stored (scrambled) values. False when it cannot read the file.
bool WebEngineReadsLogin(const std::string& folder, const std::string& stored_user,
                         const std::string& stored_password, std::string* user, std::string* password);
