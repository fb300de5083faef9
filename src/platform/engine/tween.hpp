// Tweens: timed moves, rotations, scales and shakes of scene objects.
//
// Game code asks for one with a typed request of its kind (MoveTween, RotateTween, ScaleTween, ShakeTween,
// below): a field the kind does not have, a misspelt field or a value of the wrong type does not compile,
// and its completion names a step by member pointer. The Stage turns it into the engine's request, a
// list of key/value pairs in the fields' order, which the tween system files. The tween takes its start
// values from the object at the first update after the request, replaces a running tween of the same kind
// (or is dropped when it asks for exactly the same thing), loops or ping-pongs, and calls its completion
// step on the completion target after every run.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/behaviour.hpp"
#include "platform/engine/ease.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/scene_object.hpp"

namespace loaf {

class World;

enum class LoopMode : int { none = 0, loop = 1, pingPong = 2 };
enum class TweenKind : int { move = 0, rotate = 1, scale = 2, shake = 3 };

std::string_view loopName(LoopMode mode);
std::string_view tweenKindName(TweenKind kind);  // "move", "rotate", "scale", "shake"

// One value of the engine's request. Integers and doubles are both numbers; a string names a step.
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

// The request as the engine files it: key/value pairs, keys in lower case as the trace prints them ("x",
// "position", "scale", "time", "speed", "easetype", "looptype", "islocal", "oncomplete",
// "oncompletetarget"). Made from a typed request by the Stage, and by the tween system's own tests.
class TweenRequest {
 public:
  using Entry = std::pair<std::string, TweenValue>;
  TweenRequest() = default;
  TweenRequest(std::initializer_list<Entry> entries);

  // Adds a key, or overwrites it where it is.
  void set(std::string key, TweenValue value);
  const TweenValue* get(std::string_view key) const;  // nullptr when absent
  const std::vector<Entry>& entries() const { return entries_; }

  // Same keys with the same values, in any order.
  bool sameAs(const TweenRequest& other) const;

  // Reads with the defaults of the table: time 1.0, easeOutExpo, loop none, world coordinates. A value of
  // another type than the key's reads as absent.
  std::optional<float> number(std::string_view key) const;
  std::optional<Vec3> vector(std::string_view key) const;
  double time() const;
  std::optional<double> speed() const;  // only a positive, finite speed
  EaseCurve easeType() const;
  LoopMode loopType() const;
  bool isLocal() const;
  std::string onComplete() const;                       // empty when absent
  std::optional<SceneObject> onCompleteTarget() const;  // absent: the tweened object

  // "key=value" pairs for the trace, in request order. The world supplies object names for SceneObject
  // values.
  std::string describe(const std::function<std::string(SceneObject)>& nameOf) const;

 private:
  std::vector<Entry> entries_;
};

// A tween's completion: a step of a behaviour, named by member pointer (`.oncomplete =
// &Script_11::pauseWheels`), so a misspelt step does not compile and one that is not registered is
// reported when the request is made. The trace names it as it was registered.
class Completion {
 public:
  Completion() = default;
  template <class T>
  requires std::derived_from<T, Behaviour> Completion(void (T::*step)())
      : key_(MemberKey::of(step)), given_(true) {}
  // A completion names its step by member pointer, not by text: `.oncomplete = &Script_9::placeStack`.
  Completion(const char*) = delete;
  Completion(const std::string&) = delete;

  bool given() const { return given_; }
  const MemberKey& key() const { return key_; }

 private:
  MemberKey key_{};
  bool given_ = false;
};

// A field that another kind has and this one does not: naming it is a compile error whose message says
// which field and why ("use of deleted function ... [with ... Why = loaf::slip::a_move_has_no_scale_...]").
// It holds nothing and takes no room.
template <class Why>
struct NotAField {
  NotAField() = default;
  template <class T>
  requires(!std::same_as<std::remove_cvref_t<T>, NotAField>) NotAField(T&&)
  = delete;
};
namespace slip {
struct a_move_has_no_scale_tweenScale_scales;
struct a_rotation_has_no_position_tweenMove_moves;
struct a_rotation_has_no_scale_tweenScale_scales;
struct a_scale_has_no_position_tweenMove_moves;
struct a_shake_has_no_position_tweenMove_moves;
struct a_shake_has_no_scale_its_x_y_z_are_the_amounts;
struct a_shake_has_no_speed_it_lasts_its_time;
struct a_shake_is_of_the_objects_own_scale;
}  // namespace slip

// The requests as game code writes them, one type per kind, so that a field the kind does not have (a
// `.scale` for a move) is a compile error naming the field. Every kind has the same fields in the same
// order (x, y, z, position, scale, time, speed, ease, loop, local, oncomplete, oncompletetarget), those it
// cannot use refused by name; designated initializers keep that order:
//
//   tweenMove("truck", {.x = -2.25, .time = 3, .ease = EaseCurve::linear});
//   tweenMove("stack1", {.x = 6.68, .time = 1, .oncomplete = &Script_11::pauseWheels});
//
// Fields left out take the tween rules' defaults; the trace lists the given fields in this order. The
// completion step is called on the scene's controller, or on `oncompletetarget` when it is given.

// A move of the position to x, y, z (or the whole `position`); `local` works in the parent's coordinates.
struct MoveTween {
  static constexpr TweenKind kind = TweenKind::move;
  std::optional<double> x{};
  std::optional<double> y{};
  std::optional<double> z{};
  std::optional<Vec3> position{};
  [[no_unique_address]] NotAField<slip::a_move_has_no_scale_tweenScale_scales> scale{};
  std::optional<double> time{};
  std::optional<double> speed{};  // units per second; wins over time
  std::optional<EaseCurve> ease{};
  std::optional<LoopMode> loop{};
  std::optional<bool> local{};
  Completion oncomplete{};
  std::optional<SceneObject> oncompletetarget{};
};

// A turn to the angles x, y, z in degrees, the short way; `local` works in the parent's coordinates.
struct RotateTween {
  static constexpr TweenKind kind = TweenKind::rotate;
  std::optional<double> x{};
  std::optional<double> y{};
  std::optional<double> z{};
  [[no_unique_address]] NotAField<slip::a_rotation_has_no_position_tweenMove_moves> position{};
  [[no_unique_address]] NotAField<slip::a_rotation_has_no_scale_tweenScale_scales> scale{};
  std::optional<double> time{};
  std::optional<double> speed{};  // degrees per second; wins over time
  std::optional<EaseCurve> ease{};
  std::optional<LoopMode> loop{};
  std::optional<bool> local{};
  Completion oncomplete{};
  std::optional<SceneObject> oncompletetarget{};
};

// A scale to x, y, z (or the whole `scale`). A scale is always the object's own: `local` changes nothing,
// and is there for the scenes whose script names it.
struct ScaleTween {
  static constexpr TweenKind kind = TweenKind::scale;
  std::optional<double> x{};
  std::optional<double> y{};
  std::optional<double> z{};
  [[no_unique_address]] NotAField<slip::a_scale_has_no_position_tweenMove_moves> position{};
  std::optional<Vec3> scale{};
  std::optional<double> time{};
  std::optional<double> speed{};
  std::optional<EaseCurve> ease{};
  std::optional<LoopMode> loop{};
  std::optional<bool> local{};
  Completion oncomplete{};
  std::optional<SceneObject> oncompletetarget{};
};

// A shake of the scale by the amounts x, y, z, dying away over the time; it ends on the scale it began on.
struct ShakeTween {
  static constexpr TweenKind kind = TweenKind::shake;
  std::optional<double> x{};
  std::optional<double> y{};
  std::optional<double> z{};
  [[no_unique_address]] NotAField<slip::a_shake_has_no_position_tweenMove_moves> position{};
  [[no_unique_address]] NotAField<slip::a_shake_has_no_scale_its_x_y_z_are_the_amounts> scale{};
  std::optional<double> time{};
  [[no_unique_address]] NotAField<slip::a_shake_has_no_speed_it_lasts_its_time> speed{};
  std::optional<EaseCurve> ease{};
  std::optional<LoopMode> loop{};
  [[no_unique_address]] NotAField<slip::a_shake_is_of_the_objects_own_scale> local{};
  Completion oncomplete{};
  std::optional<SceneObject> oncompletetarget{};
};

template <class T>
concept TypedTween = std::same_as<T, MoveTween> || std::same_as<T, RotateTween> ||
    std::same_as<T, ScaleTween> || std::same_as<T, ShakeTween>;

namespace detail {
template <class M>
inline constexpr bool isField = true;
template <class Why>
inline constexpr bool isField<NotAField<Why>> = false;
}  // namespace detail

// The engine's request for a typed one: its given fields in their order, with `step` (the completion's
// registered name; empty: none) for "oncomplete".
template <TypedTween T>
TweenRequest engineRequest(const T& t, const std::string& step) {
  TweenRequest r;
  if (t.x) r.set("x", *t.x);
  if (t.y) r.set("y", *t.y);
  if (t.z) r.set("z", *t.z);
  if constexpr (detail::isField<decltype(T::position)>) {
    if (t.position) r.set("position", *t.position);
  }
  if constexpr (detail::isField<decltype(T::scale)>) {
    if (t.scale) r.set("scale", *t.scale);
  }
  if (t.time) r.set("time", *t.time);
  if constexpr (detail::isField<decltype(T::speed)>) {
    if (t.speed) r.set("speed", *t.speed);
  }
  if (t.ease) r.set("easetype", *t.ease);
  if (t.loop) r.set("looptype", *t.loop);
  if constexpr (detail::isField<decltype(T::local)>) {
    if (t.local) r.set("islocal", *t.local);
  }
  if (!step.empty()) r.set("oncomplete", step);
  if (t.oncompletetarget) r.set("oncompletetarget", *t.oncompletetarget);
  return r;
}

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
  bool moving() const;       // some tween runs or is about to begin, not paused

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace loaf
