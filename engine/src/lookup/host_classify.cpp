// Host-name classification; see host_classify.h.
#include "host_classify.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "engine_text_cache.h"
#include "engine_texts.h"
#include "text_scan.h"

namespace {

// Works out a domain, a domain type and a country from the labels of a host name, reading its dots
// from right to left. ClassifyInto does the work and notes in a Written how far it filled each
// field; ClassifyHostName runs it and drops that note. HostNameCache::Classify looks the name up
// in a hash table first and copies the stored bytes on a hit; on a miss it runs ClassifyInto and
// keeps what that wrote. Entries, slots and texts refer to each other by index and offset, so they
// are cleared together.
const char* const kGenericLabels[] = {"gov", "mil", "net", "org", "int", "arpa", "edu", "com", "us"};

// Bytes written at the start of the three fields, so that a cached answer
// writes exactly those and leaves the rest of each field as it was.
struct Written {
  size_t domain = 0, type = 0, country = 0;
};

// Writes display, NUL, key into a fixed field; the whole is cut to size - 1
// bytes and the field always ends in a NUL. *written grows to cover it.
void PutPair(char* field, size_t size, size_t* written, const std::string& display, const char* key) {
  std::string both = display;
  if (key) {
    both += '\0';
    both += key;
  }
  size_t n = both.size() < size - 1 ? both.size() : size - 1;
  memcpy(field, both.data(), n);
  field[n] = '\0';
  if (n + 1 > *written) *written = n + 1;
}

template <size_t N>
void Put(char (&field)[N], size_t* written, const std::string& text, const char* key = nullptr) {
  PutPair(field, N, written, text, key);
}

// The display name of the first country-list line whose code begins the
// label, or false.
bool FindCountry(const char* label, std::string* display) {
  const char* list = LoadEngineTextResource(kTextCountryList);
  for (const char* line = list; line && *line;) {
    size_t len = strcspn(line, "\r\n");
    std::string text(line, len);
    line += len;
    while (*line == '\r' || *line == '\n') ++line;
    // The last comma splits the line, so a display name may hold commas itself.
    size_t comma = text.rfind(',');
    if (comma == std::string::npos) continue;
    std::string code = text.substr(comma + 1);
    // An empty code would match every label.
    if (code.empty() || _strnicmp(label, code.c_str(), code.size()) != 0) continue;
    *display = text.substr(0, comma);
    return true;
  }
  return false;
}

void ClassifyInto(RirRecord* record, Written& w) {
  char* name = record->szHostName;
  name[sizeof record->szHostName - 1] = '\0';
  const std::string whole = name;

  bool topSeen = false, domainDone = false, oneMore = false, stopped = false;
  for (size_t i = whole.size(); i-- > 0 && !stopped;) {
    if (whole[i] != '.') continue;
    const char* suffix = name + i + 1;
    if (!topSeen) {
      topSeen = true;
      size_t g = 0;
      while (g < std::size(kGenericLabels) &&
             _strnicmp(suffix, kGenericLabels[g], strlen(kGenericLabels[g])) != 0)
        ++g;
      if (g < std::size(kGenericLabels)) {
        // The labels stand in the order of the text ids: g = 8 for "us" gives 5618 + 8 = 5626.
        Put(record->szDomainType, &w.type, EngineText(kTextGenericFirst + g), suffix);
        Put(record->szCountry, &w.country, EngineText(kTextUnitedStates), "US");
        if (_stricmp(kGenericLabels[g], "us") == 0) oneMore = true;
      } else {
        Put(record->szDomainType, &w.type, EngineText(kTextCountryCode));
        std::string display;
        if (FindCountry(suffix, &display)) {
          Put(record->szCountry, &w.country, display, suffix);
          oneMore = true;
        } else {
          // A label the country list lacks stands for itself, and oneMore stays false, so the
          // domain keeps two labels.
          Put(record->szCountry, &w.country, suffix);
        }
      }
      continue;
    }
    Put(record->szDomain, &w.domain, suffix);
    if (!oneMore || domainDone) {
      stopped = true;  // the domain keeps this suffix
    } else {
      domainDone = true;
      Put(record->szDomain, &w.domain, whole);
    }
  }
  // A name with no dot or a single one met no second dot, so it is its own domain.
  if (!stopped && !domainDone) Put(record->szDomain, &w.domain, whole);
  if (!topSeen) {
    Put(record->szDomainType, &w.type, Engine_FixedTexts().none);
    Put(record->szCountry, &w.country, Engine_FixedTexts().unknown);
  }
}

}  // namespace

void ClassifyHostName(RirRecord* record) {
  if (!record) return;
  Written w;
  ClassifyInto(record, w);
}

void HostNameCache::Classify(RirRecord* record) {
  if (!record) return;
  record->szHostName[sizeof record->szHostName - 1] = '\0';
  const std::string_view name(record->szHostName,
                              textscan::FirstOfTerminated(record->szHostName, sizeof record->szHostName - 1));
  const uint32_t hash = static_cast<uint32_t>(std::hash<std::string_view>{}(name));
  if (!slots_.empty()) {
    const size_t mask = slots_.size() - 1;
    // Linear probing ends at a free slot (0); there is one because the table is at most half full.
    for (size_t at = hash & mask; slots_[at]; at = (at + 1) & mask) {
      const Entry& e = entries_[slots_[at] - 1];
      if (e.hash != hash || e.nameLength != name.size() ||
          !textscan::SameBytes(texts_.data() + e.at, name.data(), name.size()))
        continue;
      const char* t = texts_.data() + e.at + e.nameLength;
      memcpy(record->szDomain, t, e.domain);
      memcpy(record->szDomainType, t + e.domain, e.type);
      memcpy(record->szCountry, t + e.domain + e.type, e.country);
      return;
    }
  }
  Written w;
  ClassifyInto(record, w);
  if (entries_.size() >= kMaxEntries) {
    // A log of ever new names: start again rather than grow without end.
    entries_.clear();
    texts_.clear();
    std::fill(slots_.begin(), slots_.end(), 0u);
  }
  // Sizes are powers of two, as the mask needs. The 513th entry gives 2 * 513 = 1026 > 1024 and
  // doubles the table; the old entries are placed anew because the mask has changed.
  if (2 * (entries_.size() + 1) > slots_.size()) {
    std::vector<uint32_t> grown(std::max<size_t>(1024, 2 * slots_.size()), 0u);
    slots_.swap(grown);
    for (uint32_t i = 0; i < entries_.size(); ++i) Place(i);
  }
  Entry e;
  e.hash = hash;
  e.at = static_cast<uint32_t>(texts_.size());
  // One byte holds each length, so the lengths must not pass 255.
  e.nameLength = static_cast<uint8_t>(name.size());
  e.domain = static_cast<uint8_t>(w.domain);
  e.type = static_cast<uint8_t>(w.type);
  e.country = static_cast<uint8_t>(w.country);
  texts_.insert(texts_.end(), name.begin(), name.end());
  texts_.insert(texts_.end(), record->szDomain, record->szDomain + w.domain);
  texts_.insert(texts_.end(), record->szDomainType, record->szDomainType + w.type);
  texts_.insert(texts_.end(), record->szCountry, record->szCountry + w.country);
  entries_.push_back(e);
  Place(static_cast<uint32_t>(entries_.size() - 1));
}

// Probes in the same order as Classify, so a lookup meets the entry before a free slot. The entry
// must be in entries_ already.
void HostNameCache::Place(uint32_t index) {
  const size_t mask = slots_.size() - 1;
  size_t at = entries_[index].hash & mask;
  while (slots_[at]) at = (at + 1) & mask;
  slots_[at] = index + 1;
}
