// Whether another profile of the module already keeps its database in the
// data source or folder that a profile is given.
#include <windows.h>

#include "db_page_common.h"
#include "db_pages.h"
#include "db_pages_ids.h"

namespace vxlog {

namespace {

// The other profile with that kind and place, or null. The stored original
// of the profile being edited is the same profile, not another.
template <size_t N>
const AnalysisProfile* FindOther(const AnalysisProfile* profile, WORD kind, char (AnalysisProfile::*place)[N]) {
  const DbPagesSheet& sheet = db_pages_sheet();
  for (WORD i = 0; i < sheet.profile_count && sheet.profiles; ++i) {
    const AnalysisProfile* other = sheet.profiles[i];
    if (!other || other == profile || other == sheet.stored) continue;
    if (other->BrisklaneFlag == kind && lstrcmpiA(other->*place, profile->*place) == 0) return other;
  }
  return nullptr;
}

}  // namespace

int CheckOdbcSourceInUse(HWND page, const AnalysisProfile* profile) {
  const AnalysisProfile* other = FindOther(profile, 2, &AnalysisProfile::ODBCBrisklane);
  if (!other) return 0;
  PageMessage(page, IDS_ODBC_SOURCE_IN_USE, MB_OK | MB_ICONINFORMATION, other->Description);
  return 1;
}

int CheckDatabaseFolderInUse(HWND page, const AnalysisProfile* profile) {
  const AnalysisProfile* other = FindOther(profile, 1, &AnalysisProfile::BrisklaneRepository);
  if (!other) return 0;
  PageMessage(page, IDS_DATABASE_FOLDER_IN_USE, MB_OK | MB_ICONINFORMATION, other->Description);
  return 1;
}

}  // namespace vxlog
