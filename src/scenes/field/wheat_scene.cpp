#include "scenes/field/wheat_scene.hpp"

#include <string>

namespace loaf {

script_8::script_8() {
  routine("main", &script_8::main);
  routine("wheat_scale", &script_8::wheat_scale);
}

void script_8::start() {
  hideNextButton();
  startSequence(&script_8::main);
}

Sequence script_8::main() {
  co_await wait(0.1);
  startSequence(&script_8::wheat_scale);
}

Sequence script_8::wheat_scale() {
  co_await wait(0.1);
  // The scene file sets each stalk's starting size; all twelve grow to full size together.
  for (int i = 1; i <= 12; ++i) {
    tweenScale("wheat_" + std::to_string(i),
               {.x = 1, .y = 1, .time = 4, .ease = EaseCurve::linear, .local = true});
  }
  co_await wait(4);
  finalCelebrations2();
}

}  // namespace loaf
