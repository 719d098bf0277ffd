// The domain list editor: the shared word-list editor with the module's help.
#include "CFG/list_editors.h"
#include "options_sheet.h"
#include "word_lists.h"

namespace vxlog {
namespace {

void OpenHelp(HWND dialog) { ShowOptionsHelp(dialog, 4172, kHelpModule); }

}  // namespace

INT_PTR RunDomainListEditor(HWND owner, const ListEditorParam& param) {
  return RunWordListEditor(owner, param.key, param.title_id, OpenHelp);
}

}  // namespace vxlog
