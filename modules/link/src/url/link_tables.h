// The fixed tables that classify what the spider finds: URL schemes, content
// classes by extension, status texts, and the entities of link text.
#pragma once

#include "vxla.h"

namespace vxlink {

struct SchemeRow {
  int kind;
  int destinationKind;  // 0 file, 1 FTP, 2 HTTP, 3 e-mail
  const char* prefixes[3];
  const char* displayName;
};
extern const SchemeRow kSchemeTable[9];

extern const char* const kContentClassNames[15];
extern const LinkStatus kStatusTable[59];

struct EntityRow {
  const char* name;  // "&amp;"
  unsigned char character;
};
// The 100 rows: the four markup entities, then the Latin-1 ones.
const EntityRow* EntityRows();

// The content class rows with empty lists.
void InitFileTypes(LinkFileType rows[LINK_FILE_TYPE_COUNT]);
// Loads each row's list from [FileExtensions] of the INI: blank- or
// tab-separated words, at most LINK_MAX_EXTENSIONS per key, each cut to fit.
void LoadFileTypes(LinkFileType rows[LINK_FILE_TYPE_COUNT], const char* ini);

// True when text starts with prefix, letters compared without case.
bool StartsWithNoCase(const char* text, const char* prefix);

}  // namespace vxlink
