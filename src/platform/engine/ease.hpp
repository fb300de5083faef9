// The 33 easing curves, numbered by their place in the list.
#pragma once

#include <optional>
#include <string_view>

namespace loaf {

enum class EaseCurve : int {
  easeInQuad = 0,
  easeOutQuad,
  easeInOutQuad,
  easeInCubic,
  easeOutCubic,
  easeInOutCubic,
  easeInQuart,
  easeOutQuart,
  easeInOutQuart,
  easeInQuint,
  easeOutQuint,
  easeInOutQuint,
  easeInSine,
  easeOutSine,
  easeInOutSine,
  easeInExpo,
  easeOutExpo,
  easeInOutExpo,
  easeInCirc,
  easeOutCirc,
  easeInOutCirc,
  linear,
  spring,
  easeInBounce,
  easeOutBounce,
  easeInOutBounce,
  easeInBack,
  easeOutBack,
  easeInOutBack,
  easeInElastic,
  easeOutElastic,
  easeInOutElastic,
  punch,
};

inline constexpr int kEaseCurveCount = 33;

// Progress t in [0, 1] to the fraction of the change applied: value = start + (end - start) * ease(c, t).
double ease(EaseCurve curve, double t);

std::string_view easeName(EaseCurve curve);
// Case-insensitive lookup by name ("easeOutExpo", "easeoutexpo").
std::optional<EaseCurve> easeFromName(std::string_view name);

}  // namespace loaf
