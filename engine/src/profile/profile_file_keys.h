// The plain keys of a profile file's [Profile] section, in the order they
// are written. The reader and the writer both walk this table, so each key,
// its field and its length are named once; the server list and the older
// home-page key keep code of their own.
#pragma once

#include <cstddef>

enum class ProfileKeyKind {
  Text,       // a text field
  Scrambled,  // a text field stored scrambled
  Secret,     // stored scrambled; read in either form (older files hold it clear)
  Number,     // a number field of `size` bytes (1 and 2 unsigned, 4 signed)
  Flag,       // a number field written as 0 or 1
  Servers,    // where the server list and IsServerCluster go
};

struct ProfileKey {
  const char* key;
  ProfileKeyKind kind;
  size_t offset;     // of the field in AnalysisProfile
  size_t size;       // of the field
  size_t readLimit;  // characters of a text kept when read
  bool homePage;     // replaced by the older HomePageName key when that is present
};

extern const ProfileKey kProfileKeys[];
extern const size_t kProfileKeyCount;
