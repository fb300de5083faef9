// The words meant for parents (the grown-ups' corner with its privacy notice, the parental gate and
// "Loading") in the parent's language: the first of the system's preferred languages that the game
// speaks, English when it speaks none of them. `ParentsText` sits on a text object and gives it the
// words stored under the object's own name.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/scene_behaviour.hpp"

namespace loaf {

// The languages written here, English first (the fallback): two-letter codes.
std::span<const std::string_view> parentsLanguages();
// The one of them to speak for a list of preferred languages ("de-AT", "pt_BR", "fr"), best first.
std::string_view parentsLanguage(const std::vector<std::string>& preferred);
// The words stored under a key in a language; empty when there are none.
std::string_view parentsWords(std::string_view key, std::string_view language);
// The parental gate's request for these digits (0 to 9), written out in words.
std::string gateRequest(std::string_view language, std::span<const int> digits);
// Every key that has words.
std::vector<std::string_view> parentsKeys();

class ParentsText : public SceneBehaviour {
 public:
  void awake() override;
};

}  // namespace loaf
