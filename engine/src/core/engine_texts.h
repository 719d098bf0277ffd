// The three fixed engine texts that registration loads from the client's
// language resources (ids 5614, 5615, 5616) and the record parsers and
// analysis use as defaults.
#pragma once

#include <string>

struct EngineFixedTexts {
  std::string numericIP = "Numeric IP";  // 5614
  std::string none = "None";             // 5615
  std::string unknown = "Unknown";       // 5616
};

EngineFixedTexts& Engine_FixedTexts();
