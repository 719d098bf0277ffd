// Stand-in for the W3C header layer until it exists: no source carries a
// field header, so nothing is attached and nothing needs freeing.
// The W3C layer replaces this file.
#include "LogFile.h"

int LogFile_ScanW3CHeader(LogFile*) { return 1; }

void W3C_FreeState(LogFile* lpFile) { lpFile->w3cFields = nullptr; }
