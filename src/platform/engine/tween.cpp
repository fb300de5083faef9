// Tween requests and the tween system: timing in whole frames, start values taken when a tween begins,
// the replacement rule, loops, ping-pong, shakes and completions that may call back into the system.
#include "platform/engine/tween.hpp"
#include "platform/engine/text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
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

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v == 0.0 ? 0.0 : v);  // no "-0"
  return buf;
}

// A whole number in [0, count), or nothing.
std::optional<int> wholeIndex(double v, int count) {
  if (!(v >= 0.0) || v >= count || v != std::floor(v)) return std::nullopt;
  return static_cast<int>(v);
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

std::optional<LoopMode> loopFromName(std::string_view name) {
  for (LoopMode m : {LoopMode::none, LoopMode::loop, LoopMode::pingPong}) {
    if (equalsIgnoreCase(loopName(m), name)) return m;
  }
  return std::nullopt;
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
    if (equalsIgnoreCase(e.first, key)) {
      e.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

const TweenValue* TweenRequest::get(std::string_view key) const {
  for (const Entry& e : entries_) {
    if (equalsIgnoreCase(e.first, key)) return &e.second;
  }
  return nullptr;
}

bool TweenRequest::sameAs(const TweenRequest& other) const {
  // Keys are unique (without regard to case) within a request, so equal sizes and every key found
  // with an equal value means the same set.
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
  if (v == nullptr) return kDefaultCurve;
  return std::visit(Overload{
                        [](EaseCurve c) {
                          const int i = static_cast<int>(c);
                          return (i >= 0 && i < kEaseCurveCount) ? c : kDefaultCurve;
                        },
                        [](const std::string& s) { return easeFromName(s).value_or(kDefaultCurve); },
                        [](double d) {
                          const auto i = wholeIndex(d, kEaseCurveCount);
                          return i ? static_cast<EaseCurve>(*i) : kDefaultCurve;
                        },
                        [](const auto&) { return kDefaultCurve; },
                    },
                    v->storage());
}

LoopMode TweenRequest::loopType() const {
  const TweenValue* v = get("looptype");
  if (v == nullptr) return kDefaultLoop;
  return std::visit(Overload{
                        [](LoopMode m) { return loopName(m).empty() ? kDefaultLoop : m; },
                        [](const std::string& s) { return loopFromName(s).value_or(kDefaultLoop); },
                        [](double d) {
                          const auto i = wholeIndex(d, 3);
                          return i ? static_cast<LoopMode>(*i) : kDefaultLoop;
                        },
                        [](const auto&) { return kDefaultLoop; },
                    },
                    v->storage());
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
    out += lower(e.first);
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

TweenRequest Tween::request() const {
  TweenRequest r;
  if (x) r.set("x", *x);
  if (y) r.set("y", *y);
  if (z) r.set("z", *z);
  if (position) r.set("position", *position);
  if (scale) r.set("scale", *scale);
  if (time) r.set("time", *time);
  if (speed) r.set("speed", *speed);
  if (ease) r.set("easetype", *ease);
  if (loop) r.set("looptype", *loop);
  if (local) r.set("islocal", *local);
  if (!oncomplete.empty()) r.set("oncomplete", oncomplete);
  if (oncompletetarget) r.set("oncompletetarget", *oncompletetarget);
  return r;
}

// ---------------------------------------------------------------------------------------------------
// TweenSystem

namespace {

struct ActiveTween {
  SceneObject obj;
  TweenKind kind = TweenKind::move;
  TweenRequest req;
  std::int64_t requestFrame = 0;

  bool begun = false;
  bool paused = false;
  bool removed = false;
  bool backward = false;  // ping-pong: this run plays from the end back to the start

  // Filled when the tween begins.
  bool local = false;
  EaseCurve curve = kDefaultCurve;
  LoopMode loop = kDefaultLoop;
  Vec3 start;
  Vec3 end;                         // shake: equal to start
  Vec3 amount;                      // shake only
  std::array<bool, 3> shakeAxis{};  // shake only: axes named in the request
  double duration = 0.0;
  std::int64_t framesInRun = 0;
  std::string onComplete;
  SceneObject target;
};

double distance(const Vec3& a, const Vec3& b) {
  const double dx = static_cast<double>(b.x) - a.x;
  const double dy = static_cast<double>(b.y) - a.y;
  const double dz = static_cast<double>(b.z) - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float lerp(float a, float b, double f) {
  return static_cast<float>(static_cast<double>(a) + (static_cast<double>(b) - a) * f);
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

}  // namespace

struct TweenSystem::Impl {
  // Every tween in request order. Entries are only marked removed while an update runs and swept at
  // its end, so the loop over them stays valid whatever a completion step does.
  std::vector<std::unique_ptr<ActiveTween>> list;
  // The live (not removed) tweens of each object.
  std::unordered_map<SceneObject, std::vector<ActiveTween*>> byObject;
  std::size_t live = 0;
  bool updating = false;
  bool swept = true;  // no removed entries in `list`

  void remove(ActiveTween* t) {
    if (t->removed) return;
    t->removed = true;
    swept = false;
    --live;
    auto it = byObject.find(t->obj);
    if (it == byObject.end()) return;
    std::erase(it->second, t);
    if (it->second.empty()) byObject.erase(it);
  }

  void removeAll(SceneObject obj) {
    auto it = byObject.find(obj);
    if (it == byObject.end()) return;
    std::vector<ActiveTween*> mine = std::move(it->second);
    byObject.erase(it);
    for (ActiveTween* t : mine) {
      t->removed = true;
      --live;
    }
    swept = false;
    if (!updating) sweep();
  }

  void sweep() {
    if (swept) return;
    std::erase_if(list, [](const std::unique_ptr<ActiveTween>& t) { return t->removed; });
    swept = true;
  }

  ActiveTween* begunOfKind(const ActiveTween& t) const {
    auto it = byObject.find(t.obj);
    if (it == byObject.end()) return nullptr;
    for (ActiveTween* other : it->second) {
      if (other != &t && other->begun && other->kind == t.kind) return other;
    }
    return nullptr;
  }

  // Reads the start values and works out the run. Returns false when the tween is dropped because an
  // identical one is already running.
  bool begin(ActiveTween& t, TweenHost& host) {
    if (ActiveTween* old = begunOfKind(t)) {
      if (old->req.sameAs(t.req)) return false;
      remove(old);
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
    const auto speed = t.kind == TweenKind::shake ? std::nullopt : r.speed();
    t.duration = speed ? distance(t.start, t.end) / *speed : r.time();
    t.begun = true;
    t.framesInRun = 0;
    t.backward = false;
    return true;
  }

  // Advances one frame; true when this frame ended a run.
  bool advance(ActiveTween& t, TweenHost& host, int fps) {
    ++t.framesInRun;
    const double elapsed = static_cast<double>(t.framesInRun) / fps;
    const bool done = elapsed >= t.duration - kEndMargin;
    Vec3 value;
    if (done) {
      value = (t.backward || t.kind == TweenKind::shake) ? t.start : t.end;
    } else {
      const double p = elapsed / t.duration;
      const double q = t.backward ? 1.0 - p : p;
      if (t.kind == TweenKind::shake) {
        value = t.start;
        for (int i = 0; i < 3; ++i) {
          if (!t.shakeAxis[static_cast<std::size_t>(i)]) continue;
          const double a = static_cast<double>(t.amount[i]) * (1.0 - q);
          const double offset = (2.0 * static_cast<double>(host.random01()) - 1.0) * a;
          value[i] = static_cast<float>(static_cast<double>(t.start[i]) + offset);
        }
      } else {
        const double f = ease(t.curve, q);
        for (int i = 0; i < 3; ++i) value[i] = lerp(t.start[i], t.end[i], f);
      }
    }
    host.write(t.obj, t.kind, t.local, value);
    return done;
  }

  void update(TweenHost& host, std::int64_t frame, int fps) {
    // Tweens requested from here on (by a completion step) begin at a later update.
    const std::size_t count = list.size();

    // Begin the pending tweens that are due, in request order.
    for (std::size_t i = 0; i < count; ++i) {
      ActiveTween& t = *list[i];
      if (t.removed || t.begun) continue;
      if (!host.alive(t.obj)) {
        remove(&t);
        continue;
      }
      if (t.paused || t.requestFrame >= frame) continue;
      if (!begin(t, host)) remove(&t);
    }

    // Advance every running tween by one frame; finish runs and call completions.
    for (std::size_t i = 0; i < count; ++i) {
      ActiveTween* t = list[i].get();  // stays allocated until the sweep below
      if (t->removed || !t->begun) continue;
      if (!host.alive(t->obj)) {
        remove(t);
        continue;
      }
      if (t->paused) continue;
      if (!advance(*t, host, fps)) continue;
      switch (t->loop) {
        case LoopMode::none:
          remove(t);
          break;
        case LoopMode::loop:
          t->framesInRun = 0;
          break;
        case LoopMode::pingPong:
          t->framesInRun = 0;
          t->backward = !t->backward;
          break;
      }
      if (!t->onComplete.empty()) {
        const SceneObject target = t->target;
        const std::string step = t->onComplete;
        host.complete(target, step);  // may request, stop, pause or resume anything
      }
    }
  }
};

TweenSystem::TweenSystem() : impl_(std::make_unique<Impl>()) {}
TweenSystem::~TweenSystem() = default;

void TweenSystem::request(SceneObject obj, TweenKind kind, TweenRequest req, std::int64_t frame) {
  auto t = std::make_unique<ActiveTween>();
  t->obj = obj;
  t->kind = kind;
  t->req = std::move(req);
  t->requestFrame = frame;
  impl_->byObject[obj].push_back(t.get());
  impl_->list.push_back(std::move(t));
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
  auto it = impl_->byObject.find(obj);
  if (it == impl_->byObject.end()) return;
  for (ActiveTween* t : it->second) t->paused = true;
}

void TweenSystem::resume(SceneObject obj) {
  auto it = impl_->byObject.find(obj);
  if (it == impl_->byObject.end()) return;
  for (ActiveTween* t : it->second) t->paused = false;
}

bool TweenSystem::hasTweens(SceneObject obj) const {
  return impl_->byObject.contains(obj);
}

void TweenSystem::forget(SceneObject obj) {
  impl_->removeAll(obj);
}

void TweenSystem::clear() {
  for (auto& t : impl_->list) t->removed = true;
  impl_->byObject.clear();
  impl_->live = 0;
  impl_->swept = false;
  if (!impl_->updating) impl_->sweep();
}

std::size_t TweenSystem::size() const {
  return impl_->live;
}

}  // namespace loaf
