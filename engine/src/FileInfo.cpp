// Lifecycle of the log-source state. Adding and opening sources live with
// the log-source code; until a source entry can exist, emptying the state is
// resetting it.
#include <cstdlib>
#include <cstring>

#include "quillan_fileinfo.h"

extern "C" {

void WINAPI FileInfo_Init(FileInfo* info) {
  if (info) memset(info, 0, sizeof *info);
}

void WINAPI FileInfo_FreeContents(FileInfo* info) {
  if (!info) return;
  free(info->sources);
  FileInfo_Init(info);
}

}  // extern "C"
