// Tween requests and the tween system: timing in whole frames, start values taken when a tween begins,
// the replacement rule, loops, ping-pong, shakes and completions that may call back into the system.
#include "platform/engine/tween.hpp"
#include "platform/engine/world.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace loaf {

namespace {

constexpr double kDefaultTime = 1.0;
constexpr EaseCurve kDefaultCurve = EaseCurve::easeOutExpo;
constexpr LoopMode kDefaultLoop = LoopMode::none;
// A run ends once its elapsed time reaches the duration within this margin.
constexpr double kEndMargin = 1e-9;

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v == 0.0 ? 0.0 : v);  // no "-0"
  return buf;
}

template <class... Fs>
struct Overload : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overload(Fs...) -> Overload<Fs...>;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Names

std::string_view loopName(LoopMode mode) {
  switch (mode) {
    case LoopMode::none:
      return "none";
    case LoopMode::loop:
      return "loop";
    case LoopMode::pingPong:
      return "pingPong";
  }
  return {};
}

std::string_view tweenKindName(TweenKind kind) {
  switch (kind) {
    case TweenKind::move:
      return "move";
    case TweenKind::rotate:
      return "rotate";
    case TweenKind::scale:
      return "scale";
    case TweenKind::shake:
      return "shake";
  }
  return {};
}

// ---------------------------------------------------------------------------------------------------
// TweenRequest

TweenRequest::TweenRequest(std::initializer_list<Entry> entries) {
  entries_.reserve(entries.size());
  for (const Entry& e : entries) set(e.first, e.second);
}

void TweenRequest::set(std::string key, TweenValue value) {
  for (Entry& e : entries_) {
    if (e.first == key) {
      e.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

const TweenValue* TweenRequest::get(std::string_view key) const {
  for (const Entry& e : entries_) {
    if (e.first == key) return &e.second;
  }
  return nullptr;
}

bool TweenRequest::sameAs(const TweenRequest& other) const {
  // Keys are unique within a request, so equal sizes and every key found with an equal value means the
  // same set.
  if (entries_.size() != other.entries_.size()) return false;
  for (const Entry& e : entries_) {
    const TweenValue* v = other.get(e.first);
    if (v == nullptr || !(*v == e.second)) return false;
  }
  return true;
}

std::optional<float> TweenRequest::number(std::string_view key) const {
  const TweenValue* v = get(key);
  if (v == nullptr) return std::nullopt;
  if (const double* d = std::get_if<double>(&v->storage())) return static_cast<float>(*d);
  return std::nullopt;
}

std::optional<Vec3> TweenRequest::vector(std::string_view key) const {
  const TweenValue* v = get(key);
  if (v == nullptr) return std::nullopt;
  if (const Vec3* p = std::get_if<Vec3>(&v->storage())) return *p;
  return std::nullopt;
}

double TweenRequest::time() const {
  // Kept as the double it was given as, so that a time of 0.1 s at 60 frames a second ends on frame 6.
  const TweenValue* v = get("time");
  if (v == nullptr) return kDefaultTime;
  const double* d = std::get_if<double>(&v->storage());
  if (d == nullptr || std::isnan(*d)) return kDefaultTime;
  return *d;
}

std::optional<double> TweenRequest::speed() const {
  // Only a positive, finite speed gives a duration; anything else leaves the duration to "time".
  const TweenValue* v = get("speed");
  if (v == nullptr) return std::nullopt;
  const double* d = std::get_if<double>(&v->storage());
  if (d == nullptr || !(*d > 0.0) || !std::isfinite(*d)) return std::nullopt;
  return *d;
}

EaseCurve TweenRequest::easeType() const {
  const TweenValue* v = get("easetype");
  const EaseCurve* c = v ? std::get_if<EaseCurve>(&v->storage()) : nullptr;
  // A curve past the list (cast from a number) is no curve.
  if (c == nullptr || static_cast<int>(*c) < 0 || static_cast<int>(*c) >= kEaseCurveCount)
    return kDefaultCurve;
  return *c;
}

LoopMode TweenRequest::loopType() const {
  const TweenValue* v = get("looptype");
  const LoopMode* m = v ? std::get_if<LoopMode>(&v->storage()) : nullptr;
  return m == nullptr || loopName(*m).empty() ? kDefaultLoop : *m;
}

bool TweenRequest::isLocal() const {
  const TweenValue* v = get("islocal");
  if (v == nullptr) return false;
  const bool* b = std::get_if<bool>(&v->storage());
  return b != nullptr && *b;
}

std::string TweenRequest::onComplete() const {
  const TweenValue* v = get("oncomplete");
  if (v == nullptr) return {};
  const std::string* s = std::get_if<std::string>(&v->storage());
  return s ? *s : std::string();
}

std::optional<SceneObject> TweenRequest::onCompleteTarget() const {
  const TweenValue* v = get("oncompletetarget");
  if (v == nullptr) return std::nullopt;
  const SceneObject* o = std::get_if<SceneObject>(&v->storage());
  if (o == nullptr || !o->valid()) return std::nullopt;
  return *o;
}

std::string TweenRequest::describe(const std::function<std::string(SceneObject)>& nameOf) const {
  std::string out;
  for (const Entry& e : entries_) {
    if (!out.empty()) out += ' ';
    out += e.first;
    out += '=';
    out += std::visit(Overload{
                          [](double d) { return num(d); },
                          [](bool b) { return std::string(b ? "true" : "false"); },
                          [](const std::string& s) { return s; },
                          [](const Vec3& p) { return num(p.x) + ',' + num(p.y) + ',' + num(p.z); },
                          [](EaseCurve c) { return std::string(easeName(c)); },
                          [](LoopMode m) { return std::string(loopName(m)); },
                          [&nameOf](SceneObject o) { return nameOf ? nameOf(o) : std::string(); },
                      },
                      e.second.storage());
  }
  return out;
}

// ---------------------------------------------------------------------------------------------------
// TweenSystem

namespace {

// One tween. The fields a running frame reads come first, so the pass over the running tweens walks
// one contiguous array and touches little else.
struct ActiveTween {
  SceneObject obj;
  TweenKind kind = TweenKind::move;
  // Either of these takes the tween out of the frame's pass.
  bool removed() const { return (hold & kRemoved) != 0; }
  bool paused() const { return (hold & kPaused) != 0; }
  void setRemoved() { hold |= kRemoved; }
  void setPaused(bool on) { hold = on ? (hold | kPaused) : (hold & ~kPaused); }
  static constexpr unsigned kRemoved = 1, kPaused = 2;
  unsigned hold = 0;
  bool backward = false;  // ping-pong: this run plays from the end back to the start
  bool local = false;
  // How the value is worked out each frame, and where it is stored.
  enum class Blend : std::uint8_t { linear, curve, shake } blend = Blend::curve;
  enum class Store : std::uint8_t { always, ifTopLevel, ifRoot } store = Store::always;
  // Worked out from the world as it stood at `shape` (World::shape): the object, and whether its
  // own field takes the value as it is.
  std::uint64_t shape = 0;
  Object* object = nullptr;
  bool own = false;
  Vec3 Object::*field = &Object::localPos;
  // Ping-pong: q = base + sign x p plays a run forward (0, 1) or backward (1, -1).
  double base = 0.0;
  double sign = 1.0;
  EaseCurve curve = kDefaultCurve;
  LoopMode loop = kDefaultLoop;
  std::int64_t framesInRun = 0;
  double duration = 0.0;
  double endsAt = 0.0;  // a run ends once its elapsed time reaches this: the duration within a margin
  // The value at the start and the distance to the end, per axis, in double as the blend is worked.
  std::array<double, 3> from{};
  std::array<double, 3> span{};
  Vec3 start;
  Vec3 end;                         // shake: equal to start
  Vec3 amount;                      // shake only
  std::array<bool, 3> shakeAxis{};  // shake only: axes named in the request

  std::uint64_t order = 0;  // request order
  std::int64_t requestFrame = 0;
  SceneObject target;
  std::string onComplete;
  TweenRequest req;
};

double distance(const Vec3& a, const Vec3& b) {
  const double dx = static_cast<double>(b.x) - a.x;
  const double dy = static_cast<double>(b.y) - a.y;
  const double dz = static_cast<double>(b.z) - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

constexpr std::array<const char*, 3> kAxisKeys = {"x", "y", "z"};

// Targets named axis by axis; the others keep their start value.
Vec3 axisTargets(const TweenRequest& req, const Vec3& start) {
  Vec3 out = start;
  for (int i = 0; i < 3; ++i) {
    if (auto v = req.number(kAxisKeys[static_cast<std::size_t>(i)])) out[i] = *v;
  }
  return out;
}

// Reaches the animated objects through the host's virtual calls: any host.
struct HostAccess {
  TweenHost& host;
  void refresh() {}
  struct Target {
    SceneObject obj;
    bool ok = false;
    explicit operator bool() const { return ok; }
  };
  Target find(const ActiveTween& t) const { return {t.obj, host.alive(t.obj)}; }
  void write(Target t, const ActiveTween& tw, const Vec3& v) { host.write(t.obj, tw.kind, tw.local, v); }
};

// Reaches the engine's world directly: a lookup by handle and a store, the world's own arithmetic only
// where a parent or the screen layer's anchor comes in.
struct WorldAccess {
  World& world;
  Object* objects = nullptr;
  std::size_t count = 0;
  std::uint64_t shape = 0;
  explicit WorldAccess(World& w) : world(w) { refresh(); }
  // A step may have created, removed or re-parented objects.
  void refresh() {
    objects = world.storage(count);
    shape = world.shape();
  }
  using Target = Object*;
  Object* find(ActiveTween& t) const {
    // Nothing was created, removed or re-parented since the tween last looked.
    if (t.shape == shape) return t.object;
    t.shape = shape;
    t.object = nullptr;
    if (t.obj.index < count && objects[t.obj.index].generation == t.obj.generation) {
      Object* o = &objects[t.obj.index];
      t.object = o;
      // The object's own field holds the value unless a parent (or, for a position, the screen
      // layer's anchor) stands between it and the world.
      t.own = t.store == ActiveTween::Store::always ||
              (!o->parent.valid() && (t.store == ActiveTween::Store::ifRoot || !o->ui));
    }
    return t.object;
  }
  void write(Object* o, const ActiveTween& tw, const Vec3& v) {
    if (tw.own) {
      o->*tw.field = v;
    } else if (tw.kind == TweenKind::move) {
      world.setWorldPosition(tw.obj, v);
    } else {
      world.setWorldRotation(tw.obj, v);
    }
  }
};

}  // namespace

struct TweenSystem::Impl {
  // Requested and not yet begun, in request order; and begun, in request order. Entries are only
  // marked removed while an update runs and swept at its end, so the passes over them stay valid
  // whatever a completion step does (which may request, but never begins, a tween).
  std::vector<ActiveTween> pending;
  std::vector<ActiveTween> running;
  // What each object has: how many pending tweens, and the request order of its running tween of
  // each kind (0: none; a new run of a kind replaces the old, so there is at most one).
  struct Mine {
    int pending = 0;
    std::array<std::uint64_t, 4> running{};
    bool empty() const { return pending == 0 && running == std::array<std::uint64_t, 4>{}; }
  };
  std::unordered_map<SceneObject, Mine> byObject;
  std::uint64_t nextOrder = 1;
  std::size_t live = 0;
  bool updating = false;
  bool swept = true;  // no removed entries in either list

  ActiveTween* runningAt(std::uint64_t order) {
    auto it = std::lower_bound(running.begin(), running.end(), order,
                               [](const ActiveTween& t, std::uint64_t o) { return t.order < o; });
    return it != running.end() && it->order == order ? &*it : nullptr;
  }

  void forgetOne(const ActiveTween& t, bool begun) {
    auto it = byObject.find(t.obj);
    if (it == byObject.end()) return;
    if (begun) {
      std::uint64_t& slot = it->second.running[static_cast<std::size_t>(t.kind)];
      if (slot == t.order) slot = 0;
    } else {
      --it->second.pending;
    }
    if (it->second.empty()) byObject.erase(it);
  }

  void remove(ActiveTween& t, bool begun) {
    if (t.removed()) return;
    t.setRemoved();
    swept = false;
    --live;
    forgetOne(t, begun);
  }

  // Every tween of obj, pending and running.
  template <class Fn>
  void eachOf(SceneObject obj, Fn&& fn) {
    auto it = byObject.find(obj);
    if (it == byObject.end()) return;
    if (it->second.pending > 0) {
      for (ActiveTween& t : pending) {
        if (!t.removed() && t.obj == obj) fn(t);
      }
    }
    for (std::uint64_t order : it->second.running) {
      if (order == 0) continue;
      if (ActiveTween* t = runningAt(order); t && !t->removed()) fn(*t);
    }
  }

  void removeAll(SceneObject obj) {
    auto it = byObject.find(obj);
    if (it == byObject.end()) return;
    eachOf(obj, [this](ActiveTween& t) {
      t.setRemoved();
      --live;
    });
    byObject.erase(obj);
    swept = false;
    if (!updating) sweep();
  }

  void sweep() {
    if (swept) return;
    std::erase_if(pending, [](const ActiveTween& t) { return t.removed(); });
    std::erase_if(running, [](const ActiveTween& t) { return t.removed(); });
    swept = true;
  }

  // Reads the start values and works out the run. Returns false when the tween is dropped because an
  // identical one is already running.
  bool begin(ActiveTween& t, TweenHost& host) {
    Mine& mine = byObject[t.obj];
    if (std::uint64_t order = mine.running[static_cast<std::size_t>(t.kind)]) {
      if (ActiveTween* old = runningAt(order); old && !old->removed()) {
        if (old->req.sameAs(t.req)) return false;
        remove(*old, true);
      }
    }
    const TweenRequest& r = t.req;
    t.local = (t.kind == TweenKind::move || t.kind == TweenKind::rotate) ? r.isLocal() : true;
    t.curve = r.easeType();
    t.loop = r.loopType();
    t.onComplete = r.onComplete();
    t.target = r.onCompleteTarget().value_or(t.obj);
    t.start = host.read(t.obj, t.kind, t.local);
    switch (t.kind) {
      case TweenKind::move:
        t.end = r.vector("position").value_or(axisTargets(r, t.start));
        break;
      case TweenKind::scale:
        t.end = r.vector("scale").value_or(axisTargets(r, t.start));
        break;
      case TweenKind::rotate:
        t.end = axisTargets(r, t.start);
        for (int i = 0; i < 3; ++i) {
          const float d = t.end[i] - t.start[i];
          if (d < -180.0f) {
            t.end[i] += 360.0f;
          } else if (d > 180.0f) {
            t.end[i] -= 360.0f;
          }
        }
        break;
      case TweenKind::shake:
        t.end = t.start;
        for (int i = 0; i < 3; ++i) {
          const auto a = r.number(kAxisKeys[static_cast<std::size_t>(i)]);
          t.shakeAxis[static_cast<std::size_t>(i)] = a.has_value();
          t.amount[i] = a.value_or(0.0f);
        }
        break;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      t.from[i] = static_cast<double>(t.start[static_cast<int>(i)]);
      t.span[i] = static_cast<double>(t.end[static_cast<int>(i)]) - t.from[i];
    }
    const auto speed = t.kind == TweenKind::shake ? std::nullopt : r.speed();
    t.duration = speed ? distance(t.start, t.end) / *speed : r.time();
    t.endsAt = t.duration - kEndMargin;
    t.framesInRun = 0;
    t.backward = false;
    t.base = 0.0;
    t.sign = 1.0;
    t.blend = t.kind == TweenKind::shake     ? ActiveTween::Blend::shake
              : t.curve == EaseCurve::linear ? ActiveTween::Blend::linear
                                             : ActiveTween::Blend::curve;
    switch (t.kind) {
      case TweenKind::move:
        t.field = &Object::localPos;
        t.store = t.local ? ActiveTween::Store::always : ActiveTween::Store::ifTopLevel;
        break;
      case TweenKind::rotate:
        t.field = &Object::localRot;
        t.store = t.local ? ActiveTween::Store::always : ActiveTween::Store::ifRoot;
        break;
      case TweenKind::scale:
      case TweenKind::shake:
        t.field = &Object::localScale;
        t.store = ActiveTween::Store::always;
        break;
    }
    return true;
  }

  // Begins the pending tweens that are due, in request order, before any running tween moves.
  void beginDue(TweenHost& host, std::int64_t frame) {
    bool moved = false;
    for (ActiveTween& t : pending) {
      if (t.removed()) continue;
      if (!host.alive(t.obj)) {
        remove(t, false);
        continue;
      }
      if (t.paused() || t.requestFrame >= frame) continue;
      if (!begin(t, host)) {
        remove(t, false);
        continue;
      }
      Mine& mine = byObject[t.obj];
      --mine.pending;
      mine.running[static_cast<std::size_t>(t.kind)] = t.order;
      // Later requests than every running tween's, as a rule: then this is an append.
      const std::uint64_t order = t.order;
      auto at = std::upper_bound(running.begin(), running.end(), order,
                                 [](std::uint64_t o, const ActiveTween& r) { return o < r.order; });
      running.insert(at, std::move(t));
      t.setRemoved();  // the moved-from entry leaves the pending list at the sweep
      moved = true;
    }
    if (moved) {
      std::erase_if(pending, [](const ActiveTween& t) { return t.removed(); });
    }
  }

  // Advances every running tween by one frame; finishes runs and calls completions.
  template <class Access>
  void advanceAll(Access access, TweenHost& host, int fps) {
    const double perSecond = fps;
    // Completions may request tweens (pending) but never add running ones, so the array holds still.
    ActiveTween* const first = running.data();
    ActiveTween* const last = first + running.size();
    for (ActiveTween* it = first; it != last; ++it) {
      ActiveTween& t = *it;
      if (t.hold != 0) {
        if (t.removed()) continue;
        // Paused: it stays, unless its object has gone.
        if (!access.find(t)) remove(t, true);
        continue;
      }
      const typename Access::Target target = access.find(t);
      if (!target) {
        remove(t, true);
        continue;
      }
      const std::int64_t frames = ++t.framesInRun;
      const double elapsed = static_cast<double>(frames) / perSecond;
      if (elapsed < t.endsAt) {
        // Exactly 1 - p on a backward run, exactly p on a forward one.
        const double q = t.base + t.sign * (elapsed / t.duration);
        if (t.blend != ActiveTween::Blend::shake) {
          const double f = t.blend == ActiveTween::Blend::linear ? q : ease(t.curve, q);
          access.write(target, t,
                       Vec3(static_cast<float>(t.from[0] + t.span[0] * f),
                            static_cast<float>(t.from[1] + t.span[1] * f),
                            static_cast<float>(t.from[2] + t.span[2] * f)));
          continue;
        }
        Vec3 value = t.start;
        for (int a = 0; a < 3; ++a) {
          if (!t.shakeAxis[static_cast<std::size_t>(a)]) continue;
          const double amount = static_cast<double>(t.amount[a]) * (1.0 - q);
          const double offset = (2.0 * static_cast<double>(host.random01()) - 1.0) * amount;
          value[a] = static_cast<float>(static_cast<double>(t.start[a]) + offset);
        }
        access.write(target, t, value);
        continue;
      }
      // The run is over: the value it ends on, then the loop rule and the completion.
      access.write(target, t, (t.backward || t.kind == TweenKind::shake) ? t.start : t.end);
      switch (t.loop) {
        case LoopMode::none:
          remove(t, true);
          break;
        case LoopMode::loop:
          t.framesInRun = 0;
          break;
        case LoopMode::pingPong:
          t.framesInRun = 0;
          t.backward = !t.backward;
          t.base = t.backward ? 1.0 : 0.0;
          t.sign = t.backward ? -1.0 : 1.0;
          break;
      }
      if (!t.onComplete.empty()) {
        const SceneObject completed = t.target;
        const std::string step = t.onComplete;
        host.complete(completed, step);  // may request, stop, pause or resume anything
        access.refresh();
      }
    }
  }

  void update(TweenHost& host, std::int64_t frame, int fps) {
    if (!pending.empty()) beginDue(host, frame);
    if (World* world = host.world()) {
      advanceAll(WorldAccess{*world}, host, fps);
    } else {
      advanceAll(HostAccess{host}, host, fps);
    }
  }
};

TweenSystem::TweenSystem() : impl_(std::make_unique<Impl>()) {}
TweenSystem::~TweenSystem() = default;

void TweenSystem::request(SceneObject obj, TweenKind kind, TweenRequest req, std::int64_t frame) {
  ActiveTween t;
  t.obj = obj;
  t.kind = kind;
  t.req = std::move(req);
  t.requestFrame = frame;
  t.order = impl_->nextOrder++;
  ++impl_->byObject[obj].pending;
  impl_->pending.push_back(std::move(t));
  ++impl_->live;
}

void TweenSystem::update(TweenHost& host, std::int64_t frame, int fps) {
  if (impl_->updating || fps <= 0) return;
  impl_->updating = true;
  impl_->update(host, frame, fps);
  impl_->updating = false;
  impl_->sweep();
}

void TweenSystem::stop(SceneObject obj) {
  impl_->removeAll(obj);
}

void TweenSystem::pause(SceneObject obj) {
  impl_->eachOf(obj, [](ActiveTween& t) { t.setPaused(true); });
}

void TweenSystem::resume(SceneObject obj) {
  impl_->eachOf(obj, [](ActiveTween& t) { t.setPaused(false); });
}

bool TweenSystem::hasTweens(SceneObject obj) const {
  return impl_->byObject.contains(obj);
}

void TweenSystem::forget(SceneObject obj) {
  impl_->removeAll(obj);
}

void TweenSystem::clear() {
  for (auto& t : impl_->pending) t.setRemoved();
  for (auto& t : impl_->running) t.setRemoved();
  impl_->byObject.clear();
  impl_->live = 0;
  impl_->swept = false;
  if (!impl_->updating) impl_->sweep();
}

std::size_t TweenSystem::size() const {
  return impl_->live;
}

bool TweenSystem::moving() const {
  const auto runs = [](const ActiveTween& t) { return t.hold == 0; };
  return std::any_of(impl_->pending.begin(), impl_->pending.end(), runs) ||
         std::any_of(impl_->running.begin(), impl_->running.end(), runs);
}

}  // namespace loaf
