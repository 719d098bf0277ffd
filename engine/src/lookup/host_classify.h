// Host-name classification: the domain, domain type and country of a hit
// whose client host field holds a resolved name.
#pragma once

#include <cstdint>
#include <vector>

#include "quillan_record.h"

// Engine texts the classification reads from the client's language resources.
enum : unsigned {
  kTextCountryList = 5613,   // TEXT: "display,code" lines, CR LF separated
  kTextCountryCode = 5617,   // domain type of country domains
  kTextGenericFirst = 5618,  // 5618..5626: the generic domains gov..us
  kTextUnitedStates = 5626,  // also the country of generic domains
};

// Derives szDomain, szDomainType and szCountry from szHostName. The type and
// country fields may hold a display text, a NUL and a key text (the
// top-level label, or "US" for generic domains); every text is cut to its
// field.
void ClassifyHostName(RirRecord* record);

// ClassifyHostName with its answers kept per distinct host name: a log names
// a few thousand hosts over millions of hits. The answer depends on the name
// and the engine texts only (the country list and the domain texts of the
// client's language library, and the fixed texts registration sets), which
// hold for a run; a run owns one. A real-time update hands it on to its
// next day while Engine_TextGeneration stays the same.
class HostNameCache {
 public:
  // Writes exactly the bytes ClassifyHostName writes.
  void Classify(RirRecord* record);

  static constexpr size_t kMaxEntries = 1 << 14;

 private:
  struct Entry {
    uint32_t hash;
    uint32_t at;  // of the name in texts_, followed by the three fields' bytes
    uint8_t nameLength, domain, type, country;
  };
  void Place(uint32_t index);
  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  // entry index + 1; at most half full
  std::vector<char> texts_;
};
