// The parental gate: before anything leaves the game (a page in the browser) or a grown-ups' panel
// opens, a card over the whole screen asks for a grown-up's press and hold on a marked spot for three
// seconds, with a ring that fills while it is held. Letting go early, sliding off the spot or closing
// the card ends it without passing; a child's bashing therefore never passes it. The settings key
// `parentalGate` false turns it off: what it guards then happens at once, at the flows' own timing.
//
// The card is the panel assets/panels/parental_gate.json; this behaviour sits on its spot, "gateHold".
#pragma once

#include <functional>
#include <string>

#include "frame/scene_behaviour.hpp"

namespace loaf {

class ParentalGate : public SceneBehaviour {
 public:
  static constexpr double kHoldSeconds = 3.0;
  static constexpr int kRingSegments = 12;
  static inline const Needs needs{.names = {"parentalGate", "gateHold", "gateRing1", "gateRing2", "gateRing3",
                                            "gateRing4", "gateRing5", "gateRing6", "gateRing7", "gateRing8",
                                            "gateRing9", "gateRing10", "gateRing11", "gateRing12"}};
  ParentalGate();

  // Runs `passed` once a grown-up has held the gate; at once when the gate is off. While a gate is up,
  // another request is let go.
  static void ask(SceneBehaviour& asker, std::function<void()> passed);

  void onPress() override;
  void onCarry() override;
  void onRelease() override;
  // The card's close control.
  void close();

 private:
  void fill(int lit);
  void pass();
  void cancel();
  void putAway();

  std::function<void()> passed_;
  std::uint64_t asker_ = 0;
  bool holding_ = false;
  bool done_ = false;
  double pressedAt_ = 0.0;
  int lit_ = 0;
};

}  // namespace loaf
