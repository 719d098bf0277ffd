// Directory listings: which files a pattern names, and the file name inside
// a server's long listing line.
#pragma once

#include <string>
#include <string_view>

namespace ftp4w {

// '*' matches any run and '?' one character; everything else matches itself.
bool name_matches(std::string_view pattern, std::string_view name);

bool has_wildcards(std::string_view pattern);

// The file name of a long listing line in UNIX form (permissions, links,
// owner, group, size, date, name) or DOS form (date, time, size or <DIR>,
// name); empty when the line names no file (a "total" line).
std::string name_of_listing_line(std::string_view line);

// The last part of a path ("a/b.log" gives "b.log").
std::string_view base_name(std::string_view path);

}  // namespace ftp4w
