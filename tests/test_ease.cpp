/*
 * Checks the functions that turn a progress from 0 to 1 into an eased value, and the lookup
 * between curves and their names. The tests for ends, jumps and names walk all numbers below
 * kEaseCurveCount, so a curve added to the enum is covered by them at once. Exact values and
 * mirror symmetry are checked from hand-written tables, which need a new row for a new curve. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "platform/engine/ease.hpp"

namespace loaf {
namespace {

// The cast checks nothing: the loops stay below kEaseCurveCount, while the name test also passes
// the count itself, one past the last curve.
EaseCurve curveAt(int i) {
  return static_cast<EaseCurve>(i);
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
  for (int i = 0; i < kEaseCurveCount; ++i) {
    const EaseCurve c = curveAt(i);
    SCOPED_TRACE(std::string(easeName(c)));
    EXPECT_EQ(ease(c, 0.0), 0.0);
    // Punch is the one curve that comes back to 0 at the end. The comparison is exact, so a
    // formula that lands a rounding error away from its end value fails.
    EXPECT_EQ(ease(c, 1.0), c == EaseCurve::punch ? 0.0 : 1.0);
  }
}

TEST(Ease, KnownValues) {
  // acos(-1) is pi, so this is sin(pi/4), about 0.7071.
  const double kQuarterPi = std::sin(std::acos(-1.0) / 4.0);
  struct Case {
    EaseCurve curve;
    double t;
    double expected;
  };
  // Points are picked to land in different branches: easeOutBounce at 0.5, 0.8 and 0.95 falls in
  // three separate arcs. easeInOutCubic at 0.25 is half of 0.5 cubed, 0.0625, and easeInBounce at
  // 0.5 is 1 - 0.765625.
  const Case cases[] = {
      {EaseCurve::linear, 0.3, 0.3},
      {EaseCurve::easeInQuad, 0.5, 0.25},
      {EaseCurve::easeOutQuad, 0.5, 0.75},
      {EaseCurve::easeInOutCubic, 0.25, 0.0625},
      {EaseCurve::easeOutQuart, 0.5, 0.9375},
      {EaseCurve::easeInQuint, 0.5, 0.03125},
      {EaseCurve::easeOutSine, 0.5, kQuarterPi},
      {EaseCurve::easeInOutSine, 0.5, 0.5},
      {EaseCurve::easeInExpo, 0.5, 0.03125},
      {EaseCurve::easeOutExpo, 0.5, 0.96875},
      {EaseCurve::easeOutCirc, 0.5, std::sqrt(0.75)},
      {EaseCurve::easeOutBounce, 0.5, 0.765625},
      {EaseCurve::easeOutBounce, 0.8, 0.94},
      {EaseCurve::easeOutBounce, 0.95, 0.98453125},
      {EaseCurve::easeInBounce, 0.5, 0.234375},
      {EaseCurve::easeOutBack, 0.7, 1.08019954},
      {EaseCurve::easeInOutBack, 0.1, -0.037518552},
      {EaseCurve::easeInOutBack, 0.5, 0.5},
      // Elastic period 0.3, shift 0.075: a crest of the wave lies at 0.15.
      {EaseCurve::easeOutElastic, 0.15, 1.0 + std::pow(2.0, -1.5)},
      {EaseCurve::easeInElastic, 0.85, -std::pow(2.0, -1.5)},
      {EaseCurve::easeInOutElastic, 0.575, 1.0 + 0.5 * std::pow(2.0, -1.5)},
      {EaseCurve::spring, 0.25, 0.66333670901566},
      {EaseCurve::spring, 0.5, 1.0510158018655051},
      {EaseCurve::punch, 0.075, std::pow(2.0, -0.75)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(easeName(c.curve)) + " at " + std::to_string(c.t));
    EXPECT_NEAR(ease(c.curve, c.t), c.expected, 1e-9);
  }
}

TEST(Ease, BackCurvesOvershootOnTheRightSide) {
  EXPECT_LT(ease(EaseCurve::easeInBack, 0.2), 0.0);
  EXPECT_GT(ease(EaseCurve::easeOutBack, 0.8), 1.0);
  EXPECT_LT(ease(EaseCurve::easeInOutBack, 0.1), 0.0);
  EXPECT_GT(ease(EaseCurve::easeInOutBack, 0.9), 1.0);
}

// Each family's "in" is its "out" turned about the centre, and "in-out" is the two halves of them.
TEST(Ease, FamiliesAreMirrorImagesAndHalves) {
  struct Family {
    EaseCurve in, out, inOut;
    bool halves;  // back uses a larger overshoot in its in-out form
  };
  // Back still goes through the mirror check; its false flag only skips the comparison with the
  // two halves.
  const Family families[] = {
      {EaseCurve::easeInQuad, EaseCurve::easeOutQuad, EaseCurve::easeInOutQuad, true},
      {EaseCurve::easeInCubic, EaseCurve::easeOutCubic, EaseCurve::easeInOutCubic, true},
      {EaseCurve::easeInQuart, EaseCurve::easeOutQuart, EaseCurve::easeInOutQuart, true},
      {EaseCurve::easeInQuint, EaseCurve::easeOutQuint, EaseCurve::easeInOutQuint, true},
      {EaseCurve::easeInSine, EaseCurve::easeOutSine, EaseCurve::easeInOutSine, true},
      {EaseCurve::easeInExpo, EaseCurve::easeOutExpo, EaseCurve::easeInOutExpo, true},
      {EaseCurve::easeInCirc, EaseCurve::easeOutCirc, EaseCurve::easeInOutCirc, true},
      {EaseCurve::easeInBounce, EaseCurve::easeOutBounce, EaseCurve::easeInOutBounce, true},
      {EaseCurve::easeInBack, EaseCurve::easeOutBack, EaseCurve::easeInOutBack, false},
      {EaseCurve::easeInElastic, EaseCurve::easeOutElastic, EaseCurve::easeInOutElastic, true},
  };
  for (const Family& f : families) {
    SCOPED_TRACE(std::string(easeName(f.inOut)));
    for (double t = 0.01; t < 1.0; t += 0.01) {
      // For quad at t = 0.25, "in" gives 0.0625 and "out" at 0.75 gives 0.9375, which add up to 1.
      EXPECT_NEAR(ease(f.in, t), 1.0 - ease(f.out, 1.0 - t), 1e-9) << t;
      if (!f.halves) continue;
      // Each half replays a whole curve at double speed and half height. For quad, t = 0.25 gives
      // 0.5 * 0.25 = 0.125, and t = 0.75 gives 0.5 + 0.5 * 0.75 = 0.875.
      const double half = t < 0.5 ? 0.5 * ease(f.in, 2.0 * t) : 0.5 + 0.5 * ease(f.out, 2.0 * t - 1.0);
      EXPECT_NEAR(ease(f.inOut, t), half, 1e-9) << t;
    }
  }
}

// A wrong breakpoint or offset shows as a jump; none of the curves jumps inside the run.
TEST(Ease, CurvesAreContinuousInsideTheRun) {
  for (int i = 0; i < kEaseCurveCount; ++i) {
    const EaseCurve c = curveAt(i);
    SCOPED_TRACE(std::string(easeName(c)));
    const double h = 1e-4;
    // Starting at h and stopping short of 1 keeps both samples strictly inside the run.
    for (double t = h; t < 1.0 - 2 * h; t += h) {
      // A change of 0.01 over a step of 0.0001 allows a slope of up to 100, so steep curves pass
      // and only a real jump fails. The assert ends the whole test at the first one.
      ASSERT_LT(std::abs(ease(c, t + h) - ease(c, t)), 0.01) << t;
    }
  }
}

TEST(Ease, ProgressOutsideTheRunIsHeldAtTheEnds) {
  EXPECT_EQ(ease(EaseCurve::easeOutBack, -0.5), 0.0);
  EXPECT_EQ(ease(EaseCurve::easeOutBack, 1.5), 1.0);
  // NaN compares false with everything, so it needs its own expected result: it counts as the
  // start.
  EXPECT_EQ(ease(EaseCurve::linear, std::nan("")), 0.0);
}

// The fixed numbers pin the order of the enum: inserting a curve in the middle shifts those after
// it and fails here.
TEST(Ease, NamesFollowTheNumberingAndAreFoundWithoutRegardToCase) {
  EXPECT_EQ(easeName(curveAt(0)), "easeInQuad");
  EXPECT_EQ(easeName(curveAt(16)), "easeOutExpo");
  EXPECT_EQ(easeName(curveAt(21)), "linear");
  EXPECT_EQ(easeName(curveAt(22)), "spring");
  EXPECT_EQ(easeName(curveAt(25)), "easeInOutBounce");
  EXPECT_EQ(easeName(curveAt(31)), "easeInOutElastic");
  EXPECT_EQ(easeName(curveAt(32)), "punch");
  for (int i = 0; i < kEaseCurveCount; ++i) {
    const std::string name(easeName(curveAt(i)));
    ASSERT_FALSE(name.empty()) << i;
    EXPECT_EQ(easeFromName(name), curveAt(i));
    std::string upper = name;
    // toupper is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(easeFromName(upper), curveAt(i));
  }
  EXPECT_EQ(easeFromName("easeoutexpo"), EaseCurve::easeOutExpo);
  // One letter short of easeOutExpo: a prefix is not enough to match.
  EXPECT_EQ(easeFromName("easeOutExp"), std::nullopt);
  EXPECT_EQ(easeFromName(""), std::nullopt);
  EXPECT_EQ(easeName(curveAt(kEaseCurveCount)), "");
}

}  // namespace
}  // namespace loaf
