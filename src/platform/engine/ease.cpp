// Robert Penner's easing equations in their normalised form: progress t in [0, 1] to the fraction of
// the change, with f(0) = 0 and f(1) = 1 (punch starts and ends at rest, at 0).
#include "platform/engine/ease.hpp"
#include "platform/engine/text.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <numbers>

namespace loaf {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBackS = 1.70158;
constexpr double kBackInOutS = kBackS * 1.525;
constexpr double kElasticPeriod = 0.3;
constexpr double kElasticShift = kElasticPeriod / 4.0;

constexpr std::array<std::string_view, kEaseCurveCount> kNames = {
    "easeInQuad",     "easeOutQuad",      "easeInOutQuad",  "easeInCubic", "easeOutCubic",  "easeInOutCubic",
    "easeInQuart",    "easeOutQuart",     "easeInOutQuart", "easeInQuint", "easeOutQuint",  "easeInOutQuint",
    "easeInSine",     "easeOutSine",      "easeInOutSine",  "easeInExpo",  "easeOutExpo",   "easeInOutExpo",
    "easeInCirc",     "easeOutCirc",      "easeInOutCirc",  "linear",      "spring",        "easeInBounce",
    "easeOutBounce",  "easeInOutBounce",  "easeInBack",     "easeOutBack", "easeInOutBack", "easeInElastic",
    "easeOutElastic", "easeInOutElastic", "punch",
};

double outBounce(double t) {
  constexpr double k = 7.5625;
  if (t < 1.0 / 2.75) return k * t * t;
  if (t < 2.0 / 2.75) {
    t -= 1.5 / 2.75;
    return k * t * t + 0.75;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return k * t * t + 0.9375;
  }
  t -= 2.625 / 2.75;
  return k * t * t + 0.984375;
}

double inBounce(double t) {
  return 1.0 - outBounce(1.0 - t);
}

// The elastic wave with amplitude 1 and period 0.3: sin((u - s) * 2 pi / p).
double elasticWave(double u) {
  return std::sin((u - kElasticShift) * (2.0 * kPi) / kElasticPeriod);
}

// t strictly inside (0, 1).
double inner(EaseCurve curve, double t) {
  switch (curve) {
    case EaseCurve::easeInQuad:
      return t * t;
    case EaseCurve::easeOutQuad:
      return t * (2.0 - t);
    case EaseCurve::easeInOutQuad:
      t *= 2.0;
      if (t < 1.0) return 0.5 * t * t;
      t -= 1.0;
      return -0.5 * (t * (t - 2.0) - 1.0);
    case EaseCurve::easeInCubic:
      return t * t * t;
    case EaseCurve::easeOutCubic:
      t -= 1.0;
      return t * t * t + 1.0;
    case EaseCurve::easeInOutCubic:
      t *= 2.0;
      if (t < 1.0) return 0.5 * t * t * t;
      t -= 2.0;
      return 0.5 * (t * t * t + 2.0);
    case EaseCurve::easeInQuart:
      return t * t * t * t;
    case EaseCurve::easeOutQuart:
      t -= 1.0;
      return 1.0 - t * t * t * t;
    case EaseCurve::easeInOutQuart:
      t *= 2.0;
      if (t < 1.0) return 0.5 * t * t * t * t;
      t -= 2.0;
      return -0.5 * (t * t * t * t - 2.0);
    case EaseCurve::easeInQuint:
      return t * t * t * t * t;
    case EaseCurve::easeOutQuint:
      t -= 1.0;
      return t * t * t * t * t + 1.0;
    case EaseCurve::easeInOutQuint:
      t *= 2.0;
      if (t < 1.0) return 0.5 * t * t * t * t * t;
      t -= 2.0;
      return 0.5 * (t * t * t * t * t + 2.0);
    case EaseCurve::easeInSine:
      return 1.0 - std::cos(t * (kPi / 2.0));
    case EaseCurve::easeOutSine:
      return std::sin(t * (kPi / 2.0));
    case EaseCurve::easeInOutSine:
      return -0.5 * (std::cos(kPi * t) - 1.0);
    case EaseCurve::easeInExpo:
      return std::exp2(10.0 * (t - 1.0));
    case EaseCurve::easeOutExpo:
      return 1.0 - std::exp2(-10.0 * t);
    case EaseCurve::easeInOutExpo:
      t *= 2.0;
      if (t < 1.0) return 0.5 * std::exp2(10.0 * (t - 1.0));
      return 0.5 * (2.0 - std::exp2(-10.0 * (t - 1.0)));
    case EaseCurve::easeInCirc:
      return 1.0 - std::sqrt(1.0 - t * t);
    case EaseCurve::easeOutCirc:
      t -= 1.0;
      return std::sqrt(1.0 - t * t);
    case EaseCurve::easeInOutCirc:
      t *= 2.0;
      if (t < 1.0) return -0.5 * (std::sqrt(1.0 - t * t) - 1.0);
      t -= 2.0;
      return 0.5 * (std::sqrt(1.0 - t * t) + 1.0);
    case EaseCurve::linear:
      return t;
    case EaseCurve::spring: {
      const double u = 1.0 - t;
      return (std::sin(t * kPi * (0.2 + 2.5 * t * t * t)) * std::pow(u, 2.2) + t) * (1.0 + 1.2 * u);
    }
    case EaseCurve::easeInBounce:
      return inBounce(t);
    case EaseCurve::easeOutBounce:
      return outBounce(t);
    case EaseCurve::easeInOutBounce:
      if (t < 0.5) return 0.5 * inBounce(2.0 * t);
      return 0.5 * outBounce(2.0 * t - 1.0) + 0.5;
    case EaseCurve::easeInBack:
      return t * t * ((kBackS + 1.0) * t - kBackS);
    case EaseCurve::easeOutBack:
      t -= 1.0;
      return t * t * ((kBackS + 1.0) * t + kBackS) + 1.0;
    case EaseCurve::easeInOutBack:
      t *= 2.0;
      if (t < 1.0) return 0.5 * (t * t * ((kBackInOutS + 1.0) * t - kBackInOutS));
      t -= 2.0;
      return 0.5 * (t * t * ((kBackInOutS + 1.0) * t + kBackInOutS) + 2.0);
    case EaseCurve::easeInElastic:
      t -= 1.0;
      return -(std::exp2(10.0 * t) * elasticWave(t));
    case EaseCurve::easeOutElastic:
      return std::exp2(-10.0 * t) * elasticWave(t) + 1.0;
    case EaseCurve::easeInOutElastic:
      t = 2.0 * t - 1.0;
      if (t < 0.0) return -0.5 * std::exp2(10.0 * t) * elasticWave(t);
      return 0.5 * std::exp2(-10.0 * t) * elasticWave(t) + 1.0;
    case EaseCurve::punch:
      return std::exp2(-10.0 * t) * std::sin(2.0 * kPi * t / kElasticPeriod);
  }
  return t;  // a value outside the list eases linearly
}

}  // namespace

double ease(EaseCurve curve, double t) {
  const bool rest = curve == EaseCurve::punch;
  if (!(t > 0.0)) return 0.0;  // also NaN
  if (t >= 1.0) return rest ? 0.0 : 1.0;
  return inner(curve, t);
}

std::string_view easeName(EaseCurve curve) {
  const int i = static_cast<int>(curve);
  if (i < 0 || i >= kEaseCurveCount) return {};
  return kNames[static_cast<std::size_t>(i)];
}

std::optional<EaseCurve> easeFromName(std::string_view name) {
  for (int i = 0; i < kEaseCurveCount; ++i) {
    if (equalsIgnoreCase(kNames[static_cast<std::size_t>(i)], name)) return static_cast<EaseCurve>(i);
  }
  return std::nullopt;
}

}  // namespace loaf
