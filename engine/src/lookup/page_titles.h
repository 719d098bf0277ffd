// Page titles for reports: which pages may be fetched, and the fetch.
#pragma once

#include <string>

// The site whose pages a report may fetch titles of: the profile's home
// URL (http://, ftp:// or a local folder). Empty: none at all.
void SetTitleFetchScope(const std::string& home);
// True when url names a page inside the scope: the same scheme, host and
// port, and a path inside the home folder without "..".
bool IsInTitleFetchScope(const std::string& url);

// The text of the first <TITLE> (tag kind 1: <VXHDR>) element of a page's
// bytes: the first line of it, inner tags dropped, at most 80 characters.
// False when the page has no such tag or holds fewer than 16 bytes.
bool FindPageTitle(const std::string& file, int tag_kind, std::string& title);

// Ends a title fetch in flight; the network libraries are about to go.
void TitleFetch_Shutdown();
