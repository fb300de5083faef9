// The parental gate against small children: plays many cards of the title's gate the way a toddler
// touches a screen (taps and holds, most of them on the big keys, slides, two fingers at once, the same
// spot again and again), headless, and counts how many cards let the child through and whether any page
// or the grown-ups' corner ever opened without a pass.
//
//   loaf_gate_trial [--cards N] [--seed S]      (defaults: 500 cards, seed 1)
//
// The toddler's touches come from their own generator (the seed), the gate's digits from the game's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame/game_manager.hpp"
#include "game.hpp"
#include "platform/backends/headless/scenario.hpp"
#include "platform/backends/sdl/app.hpp"
#include "platform/engine/session.hpp"

namespace {

using loaf::PointerEvent;
using loaf::RawPointer;
using loaf::Vec3;
using K = PointerEvent::Kind;

struct Tally {
  int cards = 0;
  int passed = 0;
  int rests = 0;
  int openedWithoutPass = 0;
  int keyTaps = 0;
};

class Trial {
 public:
  Trial(loaf::Engine& e, loaf::Scenario& sc, std::uint32_t seed)
      : e_(e), sc_(sc), rng_(seed * 747796405u + 1u) {}

  void playCard() {
    const int touches = 1 + static_cast<int>(rng_() % 15);
    for (int i = 0; i < touches && cardUp(); ++i) {
      touch();
      pause(uni(0, 0.8f));
    }
    // Nobody got through and the child has wandered off: a grown-up closes the card.
    if (cardUp()) tapObject("gateClose");
  }

  bool cardUp() const { return e_.world().find("parentalGate").valid(); }

  void tapObject(const std::string& name) {
    const Vec3 c = e_.stage().getBounds(e_.world().find(name)).centre();
    frame({finger(K::down, 1, c)});
    frame({finger(K::up, 1, c)});
  }

  void pause(float seconds) { sc_.stepFrames(static_cast<int>(seconds * 60.0f)); }

 private:
  float uni(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rng_() >> 8) / 16777216.0f; }

  // Somewhere a small hand lands: mostly on a key (the big obvious things), else anywhere on screen.
  Vec3 somewhere() {
    if (uni(0, 1) < 0.7f) {
      const loaf::Rect k = e_.stage().getBounds(e_.world().find("gateKey" + std::to_string(rng_() % 10)));
      return {uni(k.min.x, k.max.x), uni(k.min.y, k.max.y), 0};
    }
    const float hw = e_.world().halfWidth();
    return {uni(-hw, hw), uni(-5, 5), 0};
  }

  RawPointer finger(K kind, std::int64_t id, const Vec3& at) const {
    const Vec3 s = e_.worldToScreen(at);
    return {RawPointer::Device::finger, kind, id, s.x, s.y};
  }

  // One frame, its touches going through the window's pointer filter as on a touch screen.
  void frame(std::vector<RawPointer> raw = {}) {
    std::vector<PointerEvent> events;
    for (const RawPointer& r : raw) {
      if (auto ev = fingers_.feed(r)) events.push_back(*ev);
    }
    sc_.step(events);
  }

  void touch() {
    const Vec3 a = somewhere();
    const float kind = uni(0, 1);
    if (kind < 0.45f) {  // a tap
      frame({finger(K::down, 1, a)});
      frame({finger(K::up, 1, a)});
    } else if (kind < 0.65f) {  // a hold, from a tenth of a second to four seconds
      frame({finger(K::down, 1, a)});
      pause(uni(0.1f, 4.0f));
      frame({finger(K::up, 1, a)});
    } else if (kind < 0.78f) {  // a slide
      const Vec3 b = somewhere();
      const int frames = 3 + static_cast<int>(rng_() % 40);
      frame({finger(K::down, 1, a)});
      for (int f = 1; f <= frames; ++f)
        frame({finger(K::move, 1, a + (b - a) * (static_cast<float>(f) / static_cast<float>(frames)))});
      frame({finger(K::up, 1, b)});
    } else if (kind < 0.9f) {  // two fingers at once
      const Vec3 b = somewhere();
      frame({finger(K::down, 1, a), finger(K::down, 2, b)});
      pause(uni(0, 0.5f));
      frame({finger(K::up, uni(0, 1) < 0.5f ? 1 : 2, a), finger(K::up, 2, b), finger(K::up, 1, a)});
    } else {  // the same spot again and again
      const int n = 2 + static_cast<int>(rng_() % 4);
      for (int i = 0; i < n && cardUp(); ++i) {
        frame({finger(K::down, 1, a)});
        frame({finger(K::up, 1, a)});
        pause(0.15f);
      }
    }
  }

  loaf::Engine& e_;
  loaf::Scenario& sc_;
  std::mt19937 rng_;
  loaf::PointerTracker fingers_;
};

}  // namespace

int main(int argc, char** argv) {
  int cards = 500;
  std::uint32_t seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--cards") {
      cards = std::atoi(argv[i + 1]);
    } else if (a == "--seed") {
      seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: loaf_gate_trial [--cards N] [--seed S]\n");
      return 2;
    }
  }
  loaf::SessionConfig config;
  config.registerGame = loaf::registerGameBehaviours;
  config.assetsDir = loaf::findAssetsDir(argv[0]);
  config.ads = "none";
  config.seed = seed;
  loaf::Session session(config);
  loaf::Engine& e = session.engine();
  Tally tally;
  // A page or the corner opens right after a pass, or it opened without one.
  std::string previous;
  e.trace().addListener([&](const std::string& line) {
    const std::string ev = line.substr(line.find(' ', line.find(' ') + 1) + 1);
    if (ev.rfind("gate open ", 0) == 0) ++tally.cards;
    if (ev == "gate passed") ++tally.passed;
    if (ev.rfind("tap gateKey", 0) == 0) ++tally.keyTaps;
    if ((ev.rfind("url ", 0) == 0 || ev == "active privacyNotice on") && previous != "gate passed")
      ++tally.openedWithoutPass;
    previous = ev;
  });
  std::string error;
  if (!e.loadNow(0, &error)) {
    std::fprintf(stderr, "loaf_gate_trial: %s\n", error.c_str());
    return 2;
  }
  std::ostringstream out;
  loaf::Scenario sc(e, out);
  Trial trial(e, sc, seed);
  trial.pause(1.2f);
  auto& gate = dynamic_cast<loaf::GameManager&>(e.stage().gameState()).gate;
  for (int asked = 0; tally.cards < cards && asked < cards * 4; ++asked) {
    // The store button and the parents' button in turn bring the card up; a rest is waited out.
    if (e.clock().now() < gate.shutUntil) {
      ++tally.rests;
      trial.pause(static_cast<float>(gate.shutUntil - e.clock().now()) + 0.1f);
    }
    trial.tapObject(asked % 2 ? "privacy" : "rate_us");
    trial.pause(0.1f);
    if (!trial.cardUp()) continue;
    trial.playCard();
    // A child who got into the corner is taken back out of it.
    if (e.world().get(e.world().find("privacyNotice")) && e.stage().isActive(e.world().find("privacyNotice")))
      trial.tapObject("letsPlay");
    trial.pause(0.2f);
  }
  std::printf(
      "cards %d, passed %d (%.2f %%); %d taps reached a key; the gate rested %d times; pages or corners "
      "opened without a pass: %d; %.0f game seconds\n",
      tally.cards, tally.passed, 100.0 * tally.passed / std::max(1, tally.cards), tally.keyTaps, tally.rests,
      tally.openedWithoutPass, e.clock().now());
  return 0;
}
