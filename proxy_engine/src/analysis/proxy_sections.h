// The 34 sections of a proxy report, which of them the report's template
// uses (the analysis skips the others) and how far down each is shown, and
// the report order of a table item's user-site links. The list belongs to
// one report run.
#pragma once

#include <algorithm>
#include <new>
#include <cstddef>
#include <cstdint>

enum ProxSection : uint16_t {
  PROX_TopWeekdays, PROX_TopHours, PROX_TopExtensions, PROX_TopSuffixes, PROX_TopCountries, PROX_TopForms,
  PROX_TopDownloads, PROX_TopDocuments, PROX_TopDirectory, PROX_TopCompanies, PROX_TopVisitedSites,
  PROX_TopReferers, PROX_TopBrowsers, PROX_TopPlatforms, PROX_TopCities, PROX_TopStates, PROX_TopVisitors,
  PROX_TopServerErrors, PROX_TopClientErrors, PROX_TopFormErrors, PROX_GeneralStats, PROX_TechnicalStats,
  PROX_ActivityStats, PROX_TopSpiders, PROX_TopNetscape, PROX_TopExplorer, PROX_TopUploads, PROX_TopAuthUsers,
  PROX_TopBandwidth, PROX_TopUsers, PROX_TopSearchEngines, PROX_TopSearchKeywords, PROX_DetailedProxyStatus,
  PROX_SummaryProxyStatus,
  PROX_SectionCount
};

struct ProxSectionEntry {
  const char* name;   // the prefix of the section's template variables
  uint32_t selected;  // 1 when the template uses the section
  uint32_t empty;     // 1 until the analysis adds data to it
  uint16_t topRow;    // the largest row index the template shows
};

struct ProxReportSectionList {
  ProxSectionEntry entries[PROX_SectionCount];
  uint16_t count;
};

// The list before any template was read: every section empty, the three
// statistics sections selected.
ProxReportSectionList ProxInitialSectionList();

// Resets the list (every section unselected and empty, top rows 0), then
// selects each section that a "%%name%%" variable of the template names: the
// first section, in list order, whose name begins the variable (case
// ignored), its top row raised to the number after the variable's last '['.
// A template that cannot be read leaves the list reset.
void ProxLoadSectionSelection(ProxReportSectionList& list, const char* templatePath);

// A sorted copy of a link list for the report: largest vxTime first, links
// with equal time in list order. Link is any record with a vxTime field.
// Returns the copy (new[]), or null for an empty list or when memory ran out.
template <typename Link>
Link** ProxSortedLinks(Link* const* links, size_t count) {
  if (!links || count == 0) return nullptr;
  Link** copy = new (std::nothrow) Link*[count];
  if (!copy) return nullptr;
  std::copy(links, links + count, copy);
  std::stable_sort(copy, copy + count, [](const Link* a, const Link* b) { return a->vxTime > b->vxTime; });
  return copy;
}
