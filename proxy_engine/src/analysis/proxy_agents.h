// The browser, its version, the platform and the robot that a proxy hit's
// agent text names. A log repeats a few hundred agents millions of times,
// so each distinct agent is classified once per run and looked up after.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "text_keyed_map.h"

struct ProxAgentClass {
  static constexpr size_t kTextSize = 100;
  char robot[kTextSize];     // empty when the agent is no robot
  char browser[kTextSize];   // never empty: the others label for no agent
  char version[kTextSize];   // "Explorer 5.x", "Netscape 4.x"; empty for other browsers
  bool explorer;             // version counts with Explorer's, else with Netscape's
  char platform[kTextSize];  // the others label when no platform row matches
};

// The agent as the analysis keeps it: cut at its first pair of blanks.
std::string_view ProxAgentText(const char* agent);
// Classifies one agent (already cut). others: the report language's label
// for no browser and no platform.
void ProxClassifyAgent(std::string_view agent, const char* others, ProxAgentClass* out);
// The version label of a browser name: "Explorer " and the MSIE major
// version, or the name and the version after the agent's first '/'; the
// name itself when the agent shows none. out holds kTextSize characters.
void ProxBrowserVersionLabel(std::string_view agent, const char* name, char* out);

// The run's classified agents, owned by the run and ended with it.
class ProxAgentCache {
 public:
  explicit ProxAgentCache(std::string others) : others_(std::move(others)) {}
  // The class of the agent text (cut as ProxAgentText does), valid until
  // the next call. Never null: without memory to keep it, the class is made
  // afresh each time.
  const ProxAgentClass* Classify(const char* agent);
  size_t size() const { return known_.size(); }

 private:
  std::string others_;
  TextKeyedMap<ProxAgentClass> known_;
  ProxAgentClass scratch_{};
};
