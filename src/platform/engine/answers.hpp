// Every touch answers. A tap on a toy plays it (a squash, a hop, a honk ...) with its own sound; a tap on
// a control that is not live yet answers "not yet" with a small wiggle; faces blink and breathe; and a
// control left alone for a while gets its hint back. All of it is drawn over the objects' own state (their
// Look), never by tweens or by writing their position, rotation or scale, so the scene's script runs
// exactly as it would without it, and the only trace lines it adds are `toy`, `nudge` and `hint`.
//
// The scene files place the behaviours Toy, NotYet and Face (docs/scene-format.md); the engine finds them
// when a press comes and plays them every frame.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/registry.hpp"
#include "platform/engine/scene_object.hpp"

namespace loaf {

class Engine;
struct Affine;

// What a toy does when it is touched; `nudge` is the "not yet" of a control that is not live.
enum class Answer { squash, hop, spin, wiggle, flap, honk, toot, wink, boop, bounce, sway, nudge };

struct AnswerInfo {
  Answer answer;
  const char* name;   // as the scene files write it
  double seconds;     // how long it plays
  const char* sound;  // its sound unless the file names another, in assets/sound
  bool fromFeet;      // squashes and turns about the bottom of the sprite (else about its middle)
};
const AnswerInfo& answerInfo(Answer a);
std::optional<Answer> answerNamed(std::string_view name);
// The answers a toy may have, in the order the documentation lists them.
const std::vector<std::string>& toyAnswerNames();

// An answer's drawn offset at one moment: a shift in heights of the object, a turn in degrees and a
// stretch, about the object's feet or middle. The identity from the answer's end on.
struct Pose {
  float dx = 0, dy = 0;
  float rot = 0;
  float sx = 1, sy = 1;
  bool operator==(const Pose&) const = default;
};
Pose poseAt(Answer a, double seconds, float strength);

// {"type": "Toy", "answer": "hop", "sound": "toy_boing.ogg", "strength": 1, "volume": 1, "area": [w, h]}
class Toy : public Behaviour {
 public:
  static const Needs needs;
  explicit Toy(const BehaviourSettings& s);
  Answer answer = Answer::squash;
  std::string sound;
  float strength = 1.0f;
  float volume = 1.0f;
  std::optional<Vec3> area;  // the tap area's width and height, around the drawn middle
};

// {"type": "NotYet", "sound": "notyet.ogg", "strength": 1}: the object answers "not yet" while it is not
// live: no enabled button and nothing (Drag, say) taking presses on its collider.
class NotYet : public Behaviour {
 public:
  static const Needs needs;
  explicit NotYet(const BehaviourSettings& s);
  void start() override;
  std::string sound;
  float strength = 1.0f;
  // Once it has been live it is done: what was carried and put in its place says "not yet" no more.
  bool done = false;
};

// {"type": "Face", "eyes": [[0.4, 0.53], [0.6, 0.53]], "eyeSize": [0.1, 0.1], "lid": [1, 0.84, 0.29],
//  "blink": "FRAME", "blinkEvery": [2, 5], "breathe": 0.02, "breatheSeconds": 3}
class Face : public Behaviour {
 public:
  static const Needs needs;
  explicit Face(const BehaviourSettings& s);
  void start() override;

  std::vector<Vec3> eyes;  // fractions of the sprite's rectangle, from the left and from the bottom
  Vec3 eyeSize{0.1f, 0.1f, 0.0f};
  Color lid{1.0f, 0.84f, 0.29f, 1.0f};
  std::string blinkFrame;
  float blinkMin = 2.0f, blinkMax = 5.0f;
  float breathe = 0.02f;
  float breatheSeconds = 3.0f;

  // Kept by the engine: its own random source and the moments of its next blink.
  std::mt19937 rng;
  std::int64_t nextBlink = -1;
  std::int64_t blinkStart = -1;
  float breathPhase = 0.0f;
  bool seeded = false;
};

// Every registry is made with them (BehaviourRegistry's constructor).
void registerAnswerBehaviours(BehaviourRegistry& r);

// A picture the engine draws for a hint, in world coordinates, among the scene's own.
struct Decal {
  std::string art;
  Rect rect;
  Color color;
  int layer = 0;  // 0 the scene, 1 the screen-space layer
  int order = 0;
};

class Answers {
 public:
  static constexpr double kHintSeconds = 5.0;

  explicit Answers(Engine& e) : e_(e) {}

  // A press at world point `p`, which the normal hit test gives to `hit`. When no live control is there
  // the topmost toy plays, or the object that is not live yet answers "not yet". True when one did.
  bool press(const Vec3& p, SceneObject hit);
  // A tap that the disabled button ignored: a visible one answers "not yet".
  void ignoredTap(SceneObject button);
  // Any press: the hint goes away until the next while without a touch.
  void touched();
  // Once a frame, after the tweens: plays what plays, blinks, breathes, and shows the hint.
  void update();
  // The scene goes.
  void clear();
  void addFace(SceneObject obj, std::uint64_t behaviour);
  void addNotYet(SceneObject obj, std::uint64_t behaviour);

  // What a press at `p` would reach, without playing it: a toy, a control that would say "not yet", or
  // nothing (a live control, or nothing that answers). For the measuring tools.
  enum class Reach { nothing, live, toy, nudge };
  Reach reachAt(const Vec3& p, SceneObject hit, SceneObject* who = nullptr) const;

  // Where a tap reaches the toy on `obj` (for the developer overlay); false when it has none or is hidden.
  bool toyArea(SceneObject obj, Rect& area) const;

  const std::vector<Decal>& decals() const { return decals_; }
  // The hint's control, while its hint shows.
  SceneObject hinted() const { return hint_.shown ? hint_.target : SceneObject{}; }
  bool playing(SceneObject obj) const;

 private:
  struct Playing {
    SceneObject obj;
    Answer answer;
    std::int64_t from = 0;  // the frame it started
    float strength = 1.0f;
  };
  struct Hint {
    SceneObject target;
    bool carry = false;
    std::int64_t since = 0;
    bool shown = false;
  };

  void play(SceneObject obj, Answer a, float strength, const std::string& sound, float volume);
  bool liveAt(const Vec3& p) const;
  SceneObject hintTarget(bool& carry) const;
  void showHint();
  void pose(SceneObject obj, Answer a, double seconds, float strength);
  void compose(SceneObject obj, const Affine& t);
  void faceLook(SceneObject obj, Face& f);

  Engine& e_;
  std::vector<Playing> playing_;
  std::vector<std::pair<SceneObject, std::uint64_t>> faces_;
  std::vector<std::pair<SceneObject, std::uint64_t>> notYets_;
  std::vector<SceneObject> looked_;  // objects whose Look this frame's update wrote
  std::vector<Decal> decals_;
  Hint hint_;
};

}  // namespace loaf
