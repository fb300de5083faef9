// Tweens: timed moves, rotations, scales and shakes of scene objects.
//
// A request is a list of key/value pairs (keys case-insensitive). The tween takes its start values
// from the object at the first update after the request, replaces a running tween of the same kind
// (or is dropped when it asks for exactly the same thing), loops or ping-pongs, and calls its
// "oncomplete" step on the "oncompletetarget" object after every run.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/ease.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/scene_object.hpp"

namespace loaf {

class World;

enum class LoopMode : int { none = 0, loop = 1, pingPong = 2 };
enum class TweenKind : int { move = 0, rotate = 1, scale = 2, shake = 3 };

std::string_view loopName(LoopMode mode);
std::optional<LoopMode> loopFromName(std::string_view name);  // case-insensitive
std::string_view tweenKindName(TweenKind kind);               // "move", "rotate", "scale", "shake"

// One value of a request. Integers and doubles are both numbers; strings name curves, loop modes
// and steps.
class TweenValue {
 public:
  using Storage = std::variant<double, bool, std::string, Vec3, EaseCurve, LoopMode, SceneObject>;
  TweenValue(double v) : v_(v) {}
  TweenValue(float v) : v_(static_cast<double>(v)) {}
  TweenValue(int v) : v_(static_cast<double>(v)) {}
  TweenValue(bool v) : v_(v) {}
  TweenValue(const char* v) : v_(std::string(v)) {}
  TweenValue(std::string v) : v_(std::move(v)) {}
  TweenValue(Vec3 v) : v_(v) {}
  TweenValue(EaseCurve v) : v_(v) {}
  TweenValue(LoopMode v) : v_(v) {}
  TweenValue(SceneObject v) : v_(v) {}

  const Storage& storage() const { return v_; }
  bool operator==(const TweenValue& o) const { return v_ == o.v_; }

 private:
  Storage v_;
};

class TweenRequest {
 public:
  using Entry = std::pair<std::string, TweenValue>;
  TweenRequest() = default;
  TweenRequest(std::initializer_list<Entry> entries);

  // Adds or overwrites a key (matched without regard to case; the first spelling is kept).
  void set(std::string key, TweenValue value);
  const TweenValue* get(std::string_view key) const;  // case-insensitive; nullptr when absent
  const std::vector<Entry>& entries() const { return entries_; }

  // Same keys (ignoring case) with the same values, in any order.
  bool sameAs(const TweenRequest& other) const;

  // Typed reads with the defaults of the table: time 1.0, easeOutExpo, loop none, world coordinates.
  std::optional<float> number(std::string_view key) const;
  std::optional<Vec3> vector(std::string_view key) const;
  double time() const;
  std::optional<double> speed() const;
  EaseCurve easeType() const;
  LoopMode loopType() const;
  bool isLocal() const;
  std::string onComplete() const;                       // empty when absent
  std::optional<SceneObject> onCompleteTarget() const;  // absent: the tweened object

  // "key=value" pairs for the trace, keys in lower case, in request order. The world supplies object
  // names for SceneObject values.
  std::string describe(const std::function<std::string(SceneObject)>& nameOf) const;

 private:
  std::vector<Entry> entries_;
};

// A request as game code writes it: typed fields, so a misspelt key or a value of the wrong type does
// not compile. Designated initializers keep the fields' order:
//
//   tweenMove("truck", {.x = -2.25, .time = 3, .ease = EaseCurve::linear});
//
// Fields left out take the tween rules' defaults. The trace lists the given fields in this order.
struct Tween {
  std::optional<double> x{};
  std::optional<double> y{};
  std::optional<double> z{};
  std::optional<Vec3> position{};
  std::optional<Vec3> scale{};
  std::optional<double> time{};
  std::optional<double> speed{};
  std::optional<EaseCurve> ease{};
  std::optional<LoopMode> loop{};
  std::optional<bool> local{};
  std::string oncomplete{};  // a step of a behaviour on the completion target
  std::optional<SceneObject> oncompletetarget{};

  // The same request as key/value pairs, keys as the trace prints them.
  TweenRequest request() const;
};

// What the tween system needs from the world it animates.
class TweenHost {
 public:
  virtual ~TweenHost() = default;
  virtual bool alive(SceneObject obj) const = 0;
  // move: position; rotate: the three angles in degrees; scale and shake: local scale.
  // `local` selects the parent's coordinates for move and rotate.
  virtual Vec3 read(SceneObject obj, TweenKind kind, bool local) const = 0;
  virtual void write(SceneObject obj, TweenKind kind, bool local, const Vec3& value) = 0;
  // Calls `step` on the behaviours of `target`; unknown names are ignored by the host.
  virtual void complete(SceneObject target, const std::string& step) = 0;
  // Uniform random float in [0, 1], from the game's seeded source.
  virtual float random01() = 0;
  // The engine's world, when the objects live there: running tweens then reach them directly, with
  // the same results as through alive and write.
  virtual World* world() { return nullptr; }
};

class TweenSystem {
 public:
  TweenSystem();
  ~TweenSystem();
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  // Files a request made during frame `frame`; it begins at the first update of a later frame.
  void request(SceneObject obj, TweenKind kind, TweenRequest req, std::int64_t frame);

  // Runs one frame: begins pending tweens (start values, replacement rule), advances running ones by
  // one frame of 1/fps seconds, finishes runs and calls completions. `frame` is the current frame.
  void update(TweenHost& host, std::int64_t frame, int fps);

  void stop(SceneObject obj);    // removes every tween of obj, no completion
  void pause(SceneObject obj);   // freezes every tween of obj
  void resume(SceneObject obj);  // continues them
  bool hasTweens(SceneObject obj) const;
  void forget(SceneObject obj);  // the object is gone: drop its tweens quietly
  void clear();
  std::size_t size() const;  // pending and running tweens

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace loaf
