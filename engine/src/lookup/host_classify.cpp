// Host-name classification; see host_classify.h.
#include "host_classify.h"

#include <cstring>
#include <string>

#include "engine_text_cache.h"
#include "engine_texts.h"

namespace {

const char* const kGenericLabels[] = {"gov", "mil", "net", "org", "int", "arpa", "edu", "com", "us"};

// Writes display, NUL, key into a fixed field; the whole is cut to size - 1
// bytes and the field always ends in a NUL.
void PutPair(char* field, size_t size, const std::string& display, const char* key) {
  std::string both = display;
  if (key) {
    both += '\0';
    both += key;
  }
  size_t n = both.size() < size - 1 ? both.size() : size - 1;
  memcpy(field, both.data(), n);
  field[n] = '\0';
}

template <size_t N>
void Put(char (&field)[N], const std::string& text, const char* key = nullptr) {
  PutPair(field, N, text, key);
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

}  // namespace

void ClassifyHostName(RirRecord* record) {
  if (!record) return;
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
        Put(record->szDomainType, EngineText(kTextGenericFirst + g), suffix);
        Put(record->szCountry, EngineText(kTextUnitedStates), "US");
        if (_stricmp(kGenericLabels[g], "us") == 0) oneMore = true;
      } else {
        Put(record->szDomainType, EngineText(kTextCountryCode));
        std::string display;
        if (FindCountry(suffix, &display)) {
          Put(record->szCountry, display, suffix);
          oneMore = true;
        } else {
          Put(record->szCountry, suffix);
        }
      }
      continue;
    }
    Put(record->szDomain, suffix);
    if (!oneMore || domainDone) {
      stopped = true;  // the domain keeps this suffix
    } else {
      domainDone = true;
      Put(record->szDomain, whole);
    }
  }
  if (!stopped && !domainDone) Put(record->szDomain, whole);
  if (!topSeen) {
    Put(record->szDomainType, Engine_FixedTexts().none);
    Put(record->szCountry, Engine_FixedTexts().unknown);
  }
}
