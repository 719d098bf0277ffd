// Host-name classification; see host_classify.h.
#include "host_classify.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine_text_cache.h"
#include "engine_texts.h"

namespace {

const char* const kGenericLabels[] = {"gov", "mil", "net", "org", "int", "arpa", "edu", "com", "us"};

// The three fields a classification writes, and how many leading bytes of
// each it wrote, so that it can be kept and laid down again byte for byte.
struct Output {
  RirRecord* record;
  size_t domain = 0, type = 0, country = 0;

  size_t& written(const char* field) {
    if (field == record->szDomain) return domain;
    return field == record->szDomainType ? type : country;
  }
};

// Writes display, NUL, key into a fixed field; the whole is cut to size - 1
// bytes and the field always ends in a NUL.
void PutPair(Output& out, char* field, size_t size, const std::string& display, const char* key) {
  std::string both = display;
  if (key) {
    both += '\0';
    both += key;
  }
  size_t n = both.size() < size - 1 ? both.size() : size - 1;
  memcpy(field, both.data(), n);
  field[n] = '\0';
  size_t& written = out.written(field);
  if (n + 1 > written) written = n + 1;
}

template <size_t N>
void Put(Output& out, char (&field)[N], const std::string& text, const char* key = nullptr) {
  PutPair(out, field, N, text, key);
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

void Classify(Output& out) {
  RirRecord* record = out.record;
  char* name = record->szHostName;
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
        Put(out, record->szDomainType, EngineText(kTextGenericFirst + g), suffix);
        Put(out, record->szCountry, EngineText(kTextUnitedStates), "US");
        if (_stricmp(kGenericLabels[g], "us") == 0) oneMore = true;
      } else {
        Put(out, record->szDomainType, EngineText(kTextCountryCode));
        std::string display;
        if (FindCountry(suffix, &display)) {
          Put(out, record->szCountry, display, suffix);
          oneMore = true;
        } else {
          Put(out, record->szCountry, suffix);
        }
      }
      continue;
    }
    Put(out, record->szDomain, suffix);
    if (!oneMore || domainDone) {
      stopped = true;  // the domain keeps this suffix
    } else {
      domainDone = true;
      Put(out, record->szDomain, whole);
    }
  }
  if (!stopped && !domainDone) Put(out, record->szDomain, whole);
  if (!topSeen) {
    Put(out, record->szDomainType, Engine_FixedTexts().none);
    Put(out, record->szCountry, Engine_FixedTexts().unknown);
  }
}

// Classifications of the names met, as the bytes they wrote: a log names
// the same hosts again and again, and each costs a walk of the country
// list. Kept while the texts they came from stay the same.
struct Kept {
  std::string domain, type, country;
};
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
struct KeptNames {
  unsigned generation = 0;
  std::unordered_map<std::string, Kept, KeyHash, std::equal_to<>> names;
};
constexpr size_t kMostKept = 8192;

KeptNames& Names() {
  static KeptNames kept;
  return kept;
}

template <size_t N>
void LayDown(char (&field)[N], const std::string& bytes) {
  memcpy(field, bytes.data(), bytes.size());
}

}  // namespace

void ClassifyHostName(RirRecord* record) {
  if (!record) return;
  char* name = record->szHostName;
  name[sizeof record->szHostName - 1] = '\0';
  const std::string_view key(name);
  // A name without a dot takes the fixed texts, which are cheap to copy and
  // may be replaced on their own.
  const bool keep = key.find('.') != std::string_view::npos;
  KeptNames& kept = Names();
  if (keep) {
    if (kept.generation != Engine_TextGeneration()) {
      kept.names.clear();
      kept.generation = Engine_TextGeneration();
    }
    auto found = kept.names.find(key);
    if (found != kept.names.end()) {
      LayDown(record->szDomain, found->second.domain);
      LayDown(record->szDomainType, found->second.type);
      LayDown(record->szCountry, found->second.country);
      return;
    }
  }
  Output out{record};
  Classify(out);
  if (!keep) return;
  if (kept.names.size() >= kMostKept) kept.names.clear();
  kept.names.emplace(std::string(key), Kept{std::string(record->szDomain, out.domain),
                                            std::string(record->szDomainType, out.type),
                                            std::string(record->szCountry, out.country)});
}
