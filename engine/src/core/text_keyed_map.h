// Maps keyed by text that are searched with the text as it stands (a
// std::string_view), so no std::string is made to look an entry up.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

struct TextKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <class Value>
using TextKeyedMap = std::unordered_map<std::string, Value, TextKeyHash, std::equal_to<>>;
