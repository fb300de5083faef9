// The grown-ups' corner, on the title's notice card: sound effects, music and the assist mode, each a
// switch whose choice goes to the preference store at once and holds from the next frame on. In a
// browser page it also tells how to add the game to the home screen (the panel home_screen_hint).
#pragma once

#include "frame/scene_behaviour.hpp"

namespace loaf {

class ParentsCorner : public SceneBehaviour {
 public:
  static inline const Needs needs{.names = {"soundToggle", "musicToggle", "assistToggle"}};
  ParentsCorner();
  void awake() override;
  void start() override;

  void toggleSound();
  void toggleMusic();
  void toggleAssist();

 private:
  void showSwitch(const char* name, bool on);
};

}  // namespace loaf
