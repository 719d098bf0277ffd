// The cache of language resources that the loaders of dialog templates,
// menus and "TEXT" resources share, so each resource is found and loaded
// once per run. GUI thread only: the cache takes no lock.
#pragma once

#include <windows.h>

#include <memory>

namespace vxh {

constexpr int kResourceCacheSize = 1000;

// A private copy of a resource's data: size + 1 bytes, the last one NUL.
using ResourceCopy = std::unique_ptr<char[]>;

// Where the message about a missing resource goes. A box by default; the
// program routes it like its other messages (the scheduler log when
// nobody is there to answer).
using ResourceMessageSink = void (*)(const char* text, const char* caption, UINT icon);
void SetResourceMessageSink(ResourceMessageSink sink);  // null: the box again

// Finds resource `id` of `type` (an integer type such as RT_DIALOG, or a
// name such as "TEXT") in `module`, from the cache or by loading it into a
// free entry. With a nonzero language the resource is looked up in that
// language, then in the library's own; one missing in both is reported
// through the sink with the system's text for the error. Language 0 looks
// it up as FindResource does, reporting nothing.
// Answers 1 with every non-null output filled; 0 when the resource is
// missing or cannot be loaded, or when it is not cached and the cache is
// full. `copy`, when given, receives a private NUL-terminated copy.
int FindLanguageResource(HMODULE module, WORD id, LPCSTR type, HGLOBAL* loaded, const void** data,
                         ResourceCopy* copy, DWORD* size, LANGID language);

// Frees every private copy and empties the cache (at shutdown, before the
// libraries it points into are freed).
void ClearResourceCache();

// Entries in use.
int ResourceCacheCount();

}  // namespace vxh
