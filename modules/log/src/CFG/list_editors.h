// The editors of the module INI's word lists: file types (DownloadTypes,
// DocumentTypes) and domains (USDomains and the *_OrgType lists). Both are
// modal over the options sheet and write [Defaults] of their key on OK.
#pragma once

#include <windows.h>

#include "word_lists.h"

namespace vxlog {

struct ListEditorParam {
  const char* key;  // module INI [Defaults] key
  WORD title_id;    // string of the editor's caption
};


// 1 after writing the list, 0 after Cancel.
INT_PTR RunFileTypesEditor(HWND owner, const ListEditorParam& param);
INT_PTR RunDomainListEditor(HWND owner, const ListEditorParam& param);

// The engine's list when the key is absent, so the editor shows what the
// reports use.
const char* DefaultFileTypes(const char* key);

}  // namespace vxlog
