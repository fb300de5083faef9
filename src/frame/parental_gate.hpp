// The parental gate: before anything leaves the game (a page in the browser) or a grown-ups' panel
// opens, a card over the dimmed screen asks, in the parent's language and in words, for three digits
// ("Tap seven, two, four") on ten number keys. Only someone who reads gets through: the three right keys
// in turn pass; a wrong key or the close control ends the card without passing. After three cards
// answered wrong in a row the gate rests for half a minute, and a button that asks for it meanwhile only
// wiggles. The settings key `parentalGate` false turns it off: what it guards then happens at once, at
// the flows' own timing.
//
// The card is the panel assets/panels/parental_gate.json; this behaviour sits on its root, "parentalGate".
#pragma once

#include <array>
#include <functional>
#include <string>

#include "frame/scene_behaviour.hpp"

namespace loaf {

class ParentalGate : public SceneBehaviour {
 public:
  static constexpr int kDigits = 3;
  static constexpr int kWrongBeforeRest = 3;
  static constexpr double kRestSeconds = 30.0;
  static inline const Needs needs{.names = {"parentalGate", "gateHint", "gateDot1", "gateDot2", "gateDot3",
                                            "gateKey0", "gateKey1", "gateKey2", "gateKey3", "gateKey4",
                                            "gateKey5", "gateKey6", "gateKey7", "gateKey8", "gateKey9"}};
  ParentalGate();

  // Runs `passed` once a grown-up has answered the gate; at once when the gate is off. While a card is
  // up, another request is let go; while the gate rests, the button that asked answers "not yet".
  static void ask(SceneBehaviour& asker, std::function<void()> passed);

  // A number key of the card.
  void key(int digit);
  // The card's close control.
  void close();

  // The digits this card asks for, in order.
  const std::array<int, kDigits>& asked() const { return asked_; }

 private:
  void pass();
  void cancel();
  void putAway();

  std::function<void()> passed_;
  std::uint64_t asker_ = 0;
  std::array<int, kDigits> asked_{};
  int entered_ = 0;
  bool done_ = false;
};

}  // namespace loaf
