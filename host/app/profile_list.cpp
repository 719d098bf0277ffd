#include "profile_list.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <unordered_set>

#include "host_state.h"
#include "modules.h"
#include "vx_scheduler.h"

namespace vxh {
namespace {

// A module may fill Name to the last byte; never read past the field.
int compare_names(const PROFILE* a, const PROFILE* b) {
  int la = static_cast<int>(strnlen(a->Name, VX_PROFILE_NAME_LEN));
  int lb = static_cast<int>(strnlen(b->Name, VX_PROFILE_NAME_LEN));
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a->Name, la, b->Name, lb) - CSTR_EQUAL;
}

// Each module's records in the order of its last enumeration. The record
// "at the same position" is taken from here, not from the name-sorted list:
// a module lists in its own order, and matching its answers against sorted
// positions would hand one profile's scheduled events to another.
std::map<const ModuleEntry*, ProfileArray>& enumerated() {
  static std::map<const ModuleEntry*, ProfileArray> orders;
  return orders;
}

}  // namespace

PROFILE* FindFirstProfileOfKind(const ProfileArray& list, INT32 kind) {
  for (PROFILE* p : list)
    if (p && p->Kind == kind) return p;
  return nullptr;
}

PROFILE* FindNextProfileOfKind(const ProfileArray& list, const PROFILE* current, INT32 kind) {
  if (!current) return nullptr;
  auto at = std::find(list.begin(), list.end(), current);
  if (at == list.end()) return nullptr;
  for (++at; at != list.end(); ++at)
    if (*at && (*at)->Kind == kind) return *at;
  return nullptr;
}

void SortProfileList() {
  ProfileArray& list = host().profiles;
  // Stable, so profiles of equal names stay in module order, and sound even
  // when the locale's comparison is not a strict order.
  std::stable_sort(list.begin(), list.end(),
                   [](const PROFILE* a, const PROFILE* b) { return compare_names(a, b) < 0; });
}

int RebuildProfileList(HWND owner) {
  // Only records still listed count as old ones.
  const std::unordered_set<PROFILE*> listed(host().profiles.begin(), host().profiles.end());
  std::map<const ModuleEntry*, ProfileArray> orders;
  ProfileArray fresh;
  for (const auto& m : modules()) {
    auto find = m->function<FN_VXM_FindProfile>();
    if (!find) continue;
    const ProfileArray& before = enumerated()[m.get()];
    ProfileArray& now = orders[m.get()];
    PROFILE* previous = nullptr;
    PROFILE* out = nullptr;
    for (size_t at = 0;; ++at) {
      PROFILE* old = at < before.size() && listed.count(before[at]) ? before[at] : nullptr;
      // A null record would end up in the list and restart the module's
      // enumeration; it ends the module's part like any other refusal.
      if (find(owner, previous, old, &out) != MR_Done || !out) break;
      // Scheduled events follow the module's new record.
      if (old && old != out) scheduler().ReplaceEventProfile(old, out);
      previous = out;
      try {
        fresh.push_back(out);
        now.push_back(out);
      } catch (const std::bad_alloc&) {
        break;
      }
      out = nullptr;
    }
  }
  enumerated().swap(orders);
  host().profiles.swap(fresh);
  SortProfileList();
  return static_cast<int>(host().profiles.size());
}

void RefreshAllProfiles(HWND owner) {
  ProfileArray& list = host().profiles;
  // By index: a module may add a profile (callback 13) while it refreshes.
  for (size_t i = 0; i < list.size(); ++i) {
    PROFILE* p = list[i];
    if (!p) continue;
    if (auto refresh = as_module_function<FN_VXM_RefreshProfile>(GetModuleFunction(p->Kind, FN_VXM_RefreshProfile)))
      refresh(owner, p);
  }
}

void AppendProfilePointer(PROFILE* profile) {
  if (profile) host().profiles.push_back(profile);
}

}  // namespace vxh
