// The ".prx" file of a proxy profile inside the engine: its text, its
// writer and the new names of profile files.
#pragma once

#include <windows.h>

#include <string>

#include "brokkan_profile.h"

// The whole file text: the [Profile] section, then one [Filter<n>] section
// per filter in list order, numbered from 1.
std::string ProxyProfileFileText(const ProxyProfile& profile);

// Replaces the file at path whole; false leaves the old file as it was.
bool WriteProxyProfileFile(const char* path, const ProxyProfile& profile);

// Fills a profile (already set to its defaults) from a file's text; false
// when the text is not a profile or a filter section is damaged.
bool ParseProxyProfileText(const std::string& text, ProxyProfile& profile);

// The next unused name among the data folder's "*.<ext>" files into name
// (PROXY_NAME_LEN bytes), and the file's path into path (MAX_PATH bytes)
// when it is given.
void NewProxyProfileName(char* path, char* name, const char* ext);

// Raised by every save of a profile, so that readers of the profile list
// can tell it changed.
DWORD ProxyProfiles_ChangeCount();
// Raised too when a profile file is deleted.
void ProxyProfiles_NoteChange();
