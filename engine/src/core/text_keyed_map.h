// Maps keyed by text that are searched with the text as it stands (a
// std::string_view), so no std::string is made to look an entry up.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "text_scan.h"

struct TextKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The CRT's memcmp, which std::equal_to reaches, goes byte by byte under Wine.
struct TextKeyEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return a.size() == b.size() && textscan::SameBytes(a.data(), b.data(), a.size());
  }
};

template <class Value>
using TextKeyedMap = std::unordered_map<std::string, Value, TextKeyHash, TextKeyEqual>;
