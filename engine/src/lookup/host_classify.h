// Host-name classification: the domain, domain type and country of a hit
// whose client host field holds a resolved name.
#pragma once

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
