// A second-order IIR section and the usual designs (low pass, high pass, band pass), shared by the
// synthesizer's voices and by the loudness meter's K-weighting.
#pragma once

#include <cmath>
#include <numbers>

namespace loaf::synth {

struct BiquadCoefficients {
  double b0 = 1.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double a1 = 0.0;
  double a2 = 0.0;
};

// Direct form I: its state is the plain input and output history, so coefficients may change from one
// sample to the next (filter sweeps) without the state turning into nonsense.
class Biquad {
 public:
  Biquad() = default;
  explicit Biquad(const BiquadCoefficients& c) : c_(c) {}

  void set(const BiquadCoefficients& c) { c_ = c; }
  const BiquadCoefficients& coefficients() const { return c_; }

  double process(double x) {
    const double y = c_.b0 * x + c_.b1 * x1_ + c_.b2 * x2_ - c_.a1 * y1_ - c_.a2 * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  BiquadCoefficients c_;
  double x1_ = 0.0;
  double x2_ = 0.0;
  double y1_ = 0.0;
  double y2_ = 0.0;
};

namespace biquad_detail {
struct Angle {
  double cosw;
  double alpha;
};
inline Angle angle(double rate, double freq, double q) {
  const double nyquistSafe = std::fmin(freq, rate * 0.49);
  const double w0 = 2.0 * std::numbers::pi * nyquistSafe / rate;
  return {std::cos(w0), std::sin(w0) / (2.0 * q)};
}
inline BiquadCoefficients normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}
}  // namespace biquad_detail

inline BiquadCoefficients lowPass(double rate, double freq, double q = std::numbers::sqrt2 / 2.0) {
  const auto [c, alpha] = biquad_detail::angle(rate, freq, q);
  return biquad_detail::normalised((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c,
                                   1.0 - alpha);
}

inline BiquadCoefficients highPass(double rate, double freq, double q = std::numbers::sqrt2 / 2.0) {
  const auto [c, alpha] = biquad_detail::angle(rate, freq, q);
  return biquad_detail::normalised((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c,
                                   1.0 - alpha);
}

// Band pass with 0 dB gain at the centre frequency.
inline BiquadCoefficients bandPass(double rate, double freq, double q) {
  const auto [c, alpha] = biquad_detail::angle(rate, freq, q);
  return biquad_detail::normalised(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

}  // namespace loaf::synth
