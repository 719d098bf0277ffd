#include "profile_list.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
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

// What a record stands for: its module's kind and the profile's file (its
// name when the module gives no file). A position names no profile: a copy
// or a delete shifts every later one, and a record paired by position would
// hand one profile's scheduled events to another.
std::string identity_of(const PROFILE* p) {
  std::string key = std::to_string(p->Kind);
  const size_t file = strnlen(p->ModuleText2, VX_PROFILE_TEXT_LEN);
  if (file) {
    key += ":f:";
    key.append(p->ModuleText2, file);
    // File names compare without regard to case.
    CharLowerBuffA(key.data(), static_cast<DWORD>(key.size()));
  } else {
    key += ":n:";
    key.append(p->Name, strnlen(p->Name, VX_PROFILE_NAME_LEN));
  }
  return key;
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
  ProfileArray fresh;
  for (const auto& m : modules()) {
    auto find = m->function<FN_VXM_FindProfile>();
    if (!find) continue;
    PROFILE* previous = nullptr;
    PROFILE* out = nullptr;
    // No old record is handed over: which one stands for the profile the
    // module answers next is known only from its answer. A null record
    // would end up in the list and restart the module's enumeration; it
    // ends the module's part like any other refusal.
    while (find(owner, previous, nullptr, &out) == MR_Done && out) {
      previous = out;
      try {
        fresh.push_back(out);
      } catch (const std::bad_alloc&) {
        break;
      }
      out = nullptr;
    }
  }

  // Each old record is paired with the new record of the same profile;
  // equal identities pair in list order.
  std::unordered_map<std::string, std::vector<PROFILE*>> old_by_identity;
  for (PROFILE* p : host().profiles)
    if (p) old_by_identity[identity_of(p)].push_back(p);
  std::unordered_map<PROFILE*, PROFILE*> successor;
  for (PROFILE* now : fresh) {
    auto at = old_by_identity.find(identity_of(now));
    if (at == old_by_identity.end() || at->second.empty()) continue;
    PROFILE* old = at->second.front();
    at->second.erase(at->second.begin());
    if (old != now) successor[old] = now;
  }
  // An old record whose profile is no longer listed goes with its module's
  // next list: its events keep no pointer to it.
  const std::unordered_set<PROFILE*> kept(fresh.begin(), fresh.end());
  for (const auto& [identity, left] : old_by_identity)
    for (PROFILE* old : left)
      if (!kept.count(old)) successor[old] = nullptr;

  // Scheduled events follow their profile's new record.
  if (!successor.empty()) {
    Scheduler::Lock lock(scheduler());
    for (SCHEDULE_EVENT* e : scheduler().Events()) {
      auto to = e ? successor.find(e->Profile) : successor.end();
      if (to != successor.end()) e->Profile = to->second;
    }
  }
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
