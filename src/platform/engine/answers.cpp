/*
 * Makes things in a scene answer a touch, keeps faces blinking and breathing, and shows a hint
 * when the player waits too long. A tap goes through reachAt, which decides between a live
 * control, a toy, a nudge or nothing; press then starts an answer in playing_. Once a frame update
 * wipes the looks and decals of the frame before and builds them anew from faces, running answers
 * and the hint. All of it is drawn through each object's look, with looked_ remembering which
 * objects must be wiped next time.
 */
#include "platform/engine/answers.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/engine/engine.hpp"
#include "platform/engine/screen_marks.hpp"
#include "platform/services/ad_service.hpp"

namespace loaf {
namespace {

constexpr double kPi = 3.14159265358979323846;

// clang-format off
const AnswerInfo kAnswers[] = {
    // answer,         name,     seconds, sound,             from the feet
    {Answer::squash, "squash", 0.5,  "toy_squeak.ogg", true},
    {Answer::hop,    "hop",    0.6,  "toy_boing.ogg",  true},
    {Answer::spin,   "spin",   0.8,  "toy_swish.ogg",  false},
    {Answer::wiggle, "wiggle", 0.6,  "toy_squeak.ogg", true},
    {Answer::flap,   "flap",   0.8,  "toy_tweet.ogg",  false},
    {Answer::honk,   "honk",   0.6,  "toy_honk.ogg",   true},
    {Answer::toot,   "toot",   0.6,  "toy_toot.ogg",   true},
    {Answer::wink,   "wink",   0.7,  "toy_wink.ogg",   false},
    {Answer::boop,   "boop",   0.4,  "toy_boop.ogg",   false},
    {Answer::bounce, "bounce", 1.1,  "toy_boing.ogg",  true},
    {Answer::sway,   "sway",   1.4,  "toy_swish.ogg",  true},
    {Answer::nudge,  "nudge",  0.4,  "notyet.ogg",     true},
};
// clang-format on

// The art of a closing eyelid: white, so the face's own colour tints it.
constexpr const char* kLidArt = "face_lid.svg";
// The hint's hand; its fingertip, the point that touches, sits at this fraction of the picture.
constexpr const char* kHandArt = "hand.svg";
constexpr float kHandTipX = 22.0f / 140.0f;
constexpr float kHandTipY = 13.0f / 170.0f;
constexpr float kHandWidth = 1.3f;
// Keeps the picture's 140 to 170 proportion: a width of 1.3 gives a height of about 1.58.
constexpr float kHandHeight = 1.3f * 170.0f / 140.0f;
constexpr float kSeen = 0.05f;  // alpha from which a sprite counts as seen

// Eases in and out with no speed at either end: 0.25 gives about 0.16, 0.5 gives 0.5. Input
// outside 0 to 1 is held at the ends.
float smooth(double x) {
  const double c = std::clamp(x, 0.0, 1.0);
  return static_cast<float>(c * c * (3.0 - 2.0 * c));
}

// The voice a toy sounds with: beside the object's own sound source, never cutting it off.
std::uint64_t voiceOf(SceneObject h) {
  // The top bit marks a toy's voice. The generation is part of the key, so a later object that
  // reuses the index gets a voice of its own.
  return (std::uint64_t{1} << 63) | (static_cast<std::uint64_t>(h.generation) << 32) | h.index;
}

bool seen(const Object& o) {
  // A sprite that is empty or too faint does not settle it: the object may still be seen by its
  // text.
  if (o.sprite && !o.sprite->art.empty() && o.sprite->color.a >= kSeen) return true;
  return o.text && !o.text->text.empty() && o.text->color.a >= kSeen;
}

int ownOrder(const Object& o) {
  if (o.sprite) return o.sprite->order;
  if (o.text) return o.text->order;
  return 0;
}

// The behaviours that only answer a touch, as opposed to those that make an object a control.
bool isAnswerType(const Behaviour& b) {
  return dynamic_cast<const Toy*>(&b) || dynamic_cast<const NotYet*>(&b) || dynamic_cast<const Face*>(&b);
}

template <class T>
T* liveOf(Object& o) {
  for (auto& b : o.behaviours) {
    // Passes over behaviours that are not started yet or already removed, so a null result is
    // possible even when the object carries a T.
    if (b->started() && !b->removed()) {
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    }
  }
  return nullptr;
}

// The behaviour of that id on the object, while it is there.
template <class T>
T* byId(Object* o, std::uint64_t id) {
  // A null object ends the loop at once, so callers can pass the result of World::get unchecked.
  for (std::size_t k = 0; o && k < o->behaviours.size(); ++k) {
    if (o->behaviours[k]->id() == id && !o->behaviours[k]->removed())
      return dynamic_cast<T*>(o->behaviours[k].get());
  }
  return nullptr;
}

// An enabled collider with something on it that takes presses (Drag, the gate's spot ...).
bool takesPresses(const Object& o) {
  if (!o.collider || !o.collider->enabled) return false;
  for (const auto& b : o.behaviours) {
    // Answer behaviours do not count; otherwise a toy with a collider would pass for a live
    // control and reachAt would never let it answer.
    if (!b->removed() && !isAnswerType(*b)) return true;
  }
  return false;
}

// The parts of an object and its children that can be seen: where they are, and the highest draw order.
struct Seen {
  bool any = false;
  Rect rect;
  int order = 0;
};

// An inactive object cuts off its whole branch, but one that merely draws nothing still passes on
// to its children.
void gather(const World& w, SceneObject h, Seen& s) {
  const Object* o = w.get(h);
  if (!o || !o->activeSelf) return;
  if (seen(*o)) {
    const Rect r = w.bounds(h);
    // The first rectangle is taken whole. Merging it with the default one would stretch the result
    // towards the origin.
    if (!s.any) {
      s.rect = r;
      s.order = ownOrder(*o);
    } else {
      s.rect.min.x = std::min(s.rect.min.x, r.min.x);
      s.rect.min.y = std::min(s.rect.min.y, r.min.y);
      s.rect.max.x = std::max(s.rect.max.x, r.max.x);
      s.rect.max.y = std::max(s.rect.max.y, r.max.y);
      s.order = std::max(s.order, ownOrder(*o));
    }
    s.any = true;
  }
  for (SceneObject c : o->children) gather(w, c, s);
}

// gather looks at activeSelf from `h` downwards only, so an inactive ancestor has to be ruled out
// here.
Seen seenOf(const World& w, SceneObject h) {
  Seen s;
  if (w.activeInHierarchy(h)) gather(w, h, s);
  return s;
}

// The object counts as inside itself. The walk up ends when a parent handle no longer leads to an
// object.
bool inside(const World& w, SceneObject h, SceneObject root) {
  while (const Object* o = w.get(h)) {
    if (h == root) return true;
    h = o->parent;
  }
  return false;
}

using Key = std::tuple<int, int, std::uint64_t>;

// Where a tap reaches a toy: what it draws, or its own area around the middle of that.
Rect areaOf(const Toy& toy, const Seen& s) {
  // An own area keeps its size and follows the middle of the drawing: an area of 1 by 0.5 around
  // (2, 1) spans x 1.5 to 2.5 and y 0.75 to 1.25.
  if (!toy.area) return s.rect;
  const Vec3 c = s.rect.centre();
  return Rect{{c.x - toy.area->x / 2, c.y - toy.area->y / 2, 0},
              {c.x + toy.area->x / 2, c.y + toy.area->y / 2, 0}};
}

// Tuples compare from left to right: the layer decides first, then the draw order, then the place
// in the scene as the tie-break.
Key keyOf(const Object& o, int order) {
  return {drawLayer(o), order, o.sceneOrder};
}

// A number in [0, 1) from a face's own random source.
float draw01(std::mt19937& rng) {
  // Keeps 24 bits, as many as a float holds exactly. With all 32 the largest draws would round up
  // to 1, which the range excludes.
  return static_cast<float>(rng() >> 8) * (1.0f / 16777216.0f);
}

// 32-bit FNV-1a. Unlike std::hash it gives the same number on every platform, so a face's blinking
// repeats with the seed.
std::uint32_t nameHash(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

std::string soundSetting(const BehaviourSettings& s, const std::string& fallback) {
  return s.str("sound", fallback);
}

// Runs while Toy::needs is being initialised. It reads kAnswers through toyAnswerNames, so that
// table must stay above Toy::needs in this file.
std::vector<FieldSpec> toyFields() {
  return {{.name = "answer", .kind = Field::string, .choices = toyAnswerNames()},
          {.name = "sound", .kind = Field::string, .folder = "sound"},
          {.name = "strength", .kind = Field::number, .min = 0.2, .max = 3},
          {.name = "volume", .kind = Field::number, .min = 0, .max = 1},
          {.name = "area", .kind = Field::point, .min = 0.1, .max = 30}};
}

}  // namespace

// An answer without a row in the table falls back to the first row, squash.
const AnswerInfo& answerInfo(Answer a) {
  for (const AnswerInfo& i : kAnswers) {
    if (i.answer == a) return i;
  }
  return kAnswers[0];
}

// Finds nudge too, although toyAnswerNames does not offer it.
std::optional<Answer> answerNamed(std::string_view name) {
  for (const AnswerInfo& i : kAnswers) {
    if (name == i.name) return i.answer;
  }
  return std::nullopt;
}

// Leaves out nudge, the answer of things that are not ready yet. The list is built at the first
// call and lives as long as the program.
const std::vector<std::string>& toyAnswerNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const AnswerInfo& i : kAnswers) {
      if (i.answer != Answer::nudge) n.emplace_back(i.name);
    }
    return n;
  }();
  return names;
}

// Depends on nothing but its arguments, so a pose can be worked out for any moment without the
// frames before it. Shifts are fractions of the sprite's height, rotation is in degrees, and
// strength scales the swing.
Pose poseAt(Answer a, double t, float strength) {
  const double length = answerInfo(a).seconds;
  // Written as a negation so that a time that is not a number also gives the neutral pose.
  if (!(t > 0.0) || t >= length) return {};
  const double u = t / length;
  const double s = strength;
  const double fade = (1.0 - u) * (1.0 - u);
  Pose p;
  auto f = [](double v) { return static_cast<float>(v); };
  switch (a) {
    case Answer::squash: {
      // Down onto its feet, up taller, and settling.
      const double k = std::sin(2.0 * kPi * 1.5 * u) * fade;
      // Height and width move against each other, which reads as a soft body. At u = 1/6 the sine
      // is 1 and the fade 0.69, so with strength 1 the height drops to about 0.85 while the width
      // grows to about 1.11.
      p.sy = f(1.0 - 0.22 * s * k);
      p.sx = f(1.0 + 0.16 * s * k);
      break;
    }
    case Answer::honk:
    case Answer::toot: {
      // A squeeze as the horn is pressed, then a proud stretch while it sounds.
      const double k = std::sin(2.0 * kPi * 2.0 * u) * std::pow(1.0 - u, 1.5);
      p.sy = f(1.0 - 0.18 * s * k);
      p.sx = f(1.0 + 0.2 * s * k);
      break;
    }
    case Answer::hop: {
      // In the air for the first 70 percent, landing for the rest. 4v(1 - v) is a parabola that
      // peaks at 1 for v = 0.5, so with strength 1 the top is 0.35 of the height. Both parts begin
      // and end at the neutral pose, so they join without a jump.
      if (u < 0.7) {
        const double v = u / 0.7;
        p.dy = f(0.35 * s * 4.0 * v * (1.0 - v));
        p.sy = f(1.0 + 0.08 * s * std::sin(kPi * v));
        p.sx = f(1.0 - 0.05 * s * std::sin(kPi * v));
      } else {
        const double w = (u - 0.7) / 0.3;
        p.sy = f(1.0 - 0.15 * s * std::sin(kPi * w));
        p.sx = f(1.0 + 0.1 * s * std::sin(kPi * w));
      }
      break;
    }
    case Answer::bounce: {
      // Three hops, each lower and quicker than the last.
      const double heights[] = {1.0, 0.45, 0.2};
      // Time in the air goes with the square root of the height, as in a real fall: the hops take
      // 1, 0.67 and 0.45 parts of 2.12. The first therefore lasts about 0.52 of the 1.1 seconds.
      double total = 0.0;
      for (double h : heights) total += std::sqrt(h);
      double at = u * total;
      for (double h : heights) {
        const double span = std::sqrt(h);
        if (at < span) {
          const double v = at / span;
          p.dy = f(0.3 * s * h * 4.0 * v * (1.0 - v));
          break;
        }
        at -= span;
      }
      break;
    }
    case Answer::spin: {
      // Whole turns only, at least one, so the object ends upright: strength 0.2 gives one turn,
      // 2.4 gives two.
      const double turns = std::max(1.0, std::round(s));
      p.rot = f(-360.0 * turns * smooth(u));
      break;
    }
    case Answer::wiggle:
      p.rot = f(12.0 * s * std::sin(2.0 * kPi * 3.0 * u) * (1.0 - u));
      break;
    case Answer::sway:
      p.rot = f(9.0 * s * std::sin(2.0 * kPi * 1.5 * u) * (1.0 - u));
      break;
    case Answer::flap: {
      // Wings beating four times while it lifts a little.
      const double beat = std::sin(kPi * 4.0 * u);
      // Squaring the sine makes both halves of each wave press down, so two full waves give four
      // beats.
      p.sy = f(1.0 - 0.25 * s * beat * beat * (1.0 - u));
      p.dy = f(0.12 * s * std::sin(kPi * u));
      break;
    }
    case Answer::boop: {
      const double k = std::sin(2.0 * kPi * 1.25 * u) * fade;
      p.sx = p.sy = f(1.0 + 0.2 * s * k);
      break;
    }
    case Answer::wink:
      p.rot = f(7.0 * s * std::sin(kPi * u));
      p.sy = f(1.0 - 0.05 * s * std::sin(kPi * u));
      break;
    case Answer::nudge: {
      const double k = std::sin(2.0 * kPi * 2.0 * u) * (1.0 - u);
      // Tilt and sideways shift share one wave, so the object leans the way it moves and both die
      // out together.
      p.rot = f(6.0 * s * k);
      p.dx = f(0.03 * s * k);
      break;
    }
  }
  return p;
}

// ---- The placed behaviours ----

const Needs Toy::needs{.fields = toyFields()};
const Needs NotYet::needs{.fields = {{.name = "sound", .kind = Field::string, .folder = "sound"},
                                     {.name = "strength", .kind = Field::number, .min = 0.2, .max = 3}}};
const Needs Face::needs{.fields = {{.name = "eyes", .kind = Field::points, .min = -1, .max = 2},
                                   {.name = "eyeSize", .kind = Field::point, .min = 0.005, .max = 1},
                                   {.name = "lid", .kind = Field::color},
                                   {.name = "blink", .kind = Field::string},
                                   {.name = "blinkEvery", .kind = Field::point, .min = 0.3, .max = 60},
                                   {.name = "breathe", .kind = Field::number, .min = 0, .max = 0.1},
                                   {.name = "breatheSeconds", .kind = Field::number, .min = 0.5, .max = 20}}};

Toy::Toy(const BehaviourSettings& s) {
  // The answer must be read before the sound, whose default comes from the answer's row. An
  // unknown name becomes squash.
  answer = answerNamed(s.str("answer", "squash")).value_or(Answer::squash);
  sound = soundSetting(s, answerInfo(answer).sound);
  strength = static_cast<float>(s.number("strength", 1.0));
  volume = static_cast<float>(s.number("volume", 1.0));
  if (s.values.contains("area")) {
    const auto& a = s.values["area"];
    area = Vec3(a[0].get<float>(), a[1].get<float>(), 0.0f);
  }
}

NotYet::NotYet(const BehaviourSettings& s) {
  sound = soundSetting(s, answerInfo(Answer::nudge).sound);
  strength = static_cast<float>(s.number("strength", 1.0));
}

Face::Face(const BehaviourSettings& s) {
  const auto& v = s.values;
  // Settings that are absent leave the members at their own defaults.
  if (v.contains("eyes")) {
    for (const auto& e : v["eyes"]) eyes.emplace_back(e[0].get<float>(), e[1].get<float>(), 0.0f);
  }
  if (v.contains("eyeSize")) eyeSize = Vec3(v["eyeSize"][0].get<float>(), v["eyeSize"][1].get<float>(), 0.0f);
  if (v.contains("lid")) {
    const auto& c = v["lid"];
    // The fourth number is optional; a lid given as three is opaque.
    lid = Color{c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                c.size() > 3 ? c[3].get<float>() : 1.0f};
  }
  blinkFrame = s.str("blink");
  if (v.contains("blinkEvery")) {
    blinkMin = v["blinkEvery"][0].get<float>();
    // Keeps the range from turning round: 4 and 2 become 4 and 4, so the random wait in faceLook
    // never falls below blinkMin.
    blinkMax = std::max(blinkMin, v["blinkEvery"][1].get<float>());
  }
  breathe = static_cast<float>(s.number("breathe", breathe));
  breatheSeconds = static_cast<float>(s.number("breatheSeconds", breatheSeconds));
}

// The engine's own behaviours answer to the engine, not to the game's Stage operations.
struct EngineBehaviours {
  static Answers& of(Stage& stage) { return stage.engine().answers(); }
};

// Registers a handle and an id rather than a pointer; update looks the behaviour up anew each
// frame and drops the entry once it is gone.
void NotYet::start() {
  EngineBehaviours::of(stage()).addNotYet(object(), id());
}

void Face::start() {
  EngineBehaviours::of(stage()).addFace(object(), id());
}

// Every registry knows the answer behaviours from its construction.
BehaviourRegistry::BehaviourRegistry() {
  registerAnswerBehaviours(*this);
}

void registerAnswerBehaviours(BehaviourRegistry& r) {
  r.behaviour<Toy>("Toy");
  r.behaviour<NotYet>("NotYet");
  r.behaviour<Face>("Face");
}

// ---- What a touch reaches ----

bool Answers::liveAt(const Vec3& p) const {
  const World& w = e_.world();
  bool live = false;
  w.forEachLive([&](SceneObject h) {
    // The walk goes on after a find, so the remaining objects are passed over here.
    if (live) return;
    const Object* o = w.get(h);
    // A button must also be visible on screen to count, while something that takes presses needs
    // only its enabled collider. This looks at everything under the point, so it also finds a
    // control that the hit test did not return.
    const bool control = (o->button && o->button->enabled && visibleOnScreen(e_, h)) || takesPresses(*o);
    if (control && w.activeInHierarchy(h) && w.hitRect(h).contains(p.x, p.y)) live = true;
  });
  return live;
}

// Controls win over toys, and among toys and nudges the topmost wins. `who` is filled only for
// those two results and stays empty for live and nothing.
Answers::Reach Answers::reachAt(const Vec3& p, SceneObject hit, SceneObject* who) const {
  const World& w = e_.world();
  if (who) *who = SceneObject{};
  // The banner across the top is the ad's, not the scene's.
  if (const AdService* ads = e_.services().ads;
      ads && ads->bannerVisible() && p.y > w.halfHeight() - AdService::kBannerStrip)
    return Reach::nothing;
  const Object* top = w.get(hit);
  if ((top && top->button && top->button->enabled) || (top && takesPresses(*top)) || liveAt(p))
    return Reach::live;
  SceneObject best;
  // The starting key is a placeholder; the first candidate is taken because `best` is not valid
  // yet.
  Key bestKey{-1, 0, 0};
  Reach bestReach = Reach::nothing;
  w.forEachLive([&](SceneObject h) {
    const Object* o = w.get(h);
    if (o->behaviours.empty()) return;
    Reach reach = Reach::nothing;
    const Toy* toy = nullptr;
    for (const auto& b : o->behaviours) {
      if (!b->started() || b->removed()) continue;
      if (auto* t = dynamic_cast<const Toy*>(b.get())) {
        // A toy beats a nudge on the same object in either order: it overwrites one found earlier,
        // and the branch below needs `reach` to be nothing.
        toy = t;
        reach = Reach::toy;
      } else if (auto* n = dynamic_cast<const NotYet*>(b.get());
                 n && !n->done && reach == Reach::nothing && !o->button && !takesPresses(*o)) {
        reach = Reach::nudge;
      }
    }
    if (reach == Reach::nothing) return;
    const Seen s = seenOf(w, h);
    // Something that draws nothing cannot be tapped, even if its area lies under the finger.
    if (!s.any) return;
    // A nudge answers within the object's hit rectangle, a toy within what it and its children
    // draw or its own area.
    const Rect area = reach == Reach::nudge ? w.hitRect(h) : areaOf(*toy, s);
    if (!area.contains(p.x, p.y)) return;
    const Key key = keyOf(*o, s.order);
    if (!best.valid() || key > bestKey) {
      best = h;
      bestKey = key;
      bestReach = reach;
    }
  });
  if (!best.valid()) return Reach::nothing;
  // What the hit test found lies above it and can be seen (a panel, the gate's card): it covers it.
  if (top && !inside(w, hit, best) && seen(*top) && keyOf(*top, ownOrder(*top)) > bestKey)
    return Reach::nothing;
  if (who) *who = best;
  return bestReach;
}

// Leaves `area` untouched when it returns false: no toy on the object, or nothing of it to be
// seen.
bool Answers::toyArea(SceneObject obj, Rect& area) const {
  const World& w = e_.world();
  const Object* o = w.get(obj);
  const Toy* toy = nullptr;
  for (std::size_t k = 0; o && !toy && k < o->behaviours.size(); ++k)
    toy = dynamic_cast<const Toy*>(o->behaviours[k].get());
  if (!toy) return false;
  const Seen s = seenOf(w, obj);
  if (!s.any) return false;
  area = areaOf(*toy, s);
  return true;
}

// True means the tap was used up by an answer. A live control gives false, which leaves the tap to
// others.
bool Answers::press(const Vec3& p, SceneObject hit) {
  SceneObject who;
  const Reach reach = reachAt(p, hit, &who);
  Object* o = e_.world().get(who);
  if (!o || (reach != Reach::toy && reach != Reach::nudge)) return false;
  if (reach == Reach::toy) {
    // Cannot be null: reachAt names a toy only on an object with a started Toy that has not been
    // removed. The same holds for NotYet below.
    const Toy* toy = liveOf<Toy>(*o);
    e_.trace().emit("toy", o->name);
    play(who, toy->answer, toy->strength, toy->sound, toy->volume);
  } else {
    const NotYet* n = liveOf<NotYet>(*o);
    e_.trace().emit("nudge", o->name);
    play(who, Answer::nudge, n->strength, n->sound, 1.0f);
  }
  return true;
}

// For a button whose tap had no effect. It nudges without a NotYet as well, at strength 1 and with
// the nudge's usual sound.
void Answers::ignoredTap(SceneObject button) {
  Object* o = e_.world().get(button);
  if (!o || !visibleOnScreen(e_, button)) return;
  const NotYet* n = liveOf<NotYet>(*o);
  e_.trace().emit("nudge", o->name);
  play(button, Answer::nudge, n ? n->strength : 1.0f, n ? n->sound : answerInfo(Answer::nudge).sound, 1.0f);
}

void Answers::play(SceneObject obj, Answer a, float strength, const std::string& sound, float volume) {
  const std::int64_t now = e_.clock().frame;
  auto it = std::find_if(playing_.begin(), playing_.end(), [&](const Playing& p) { return p.obj == obj; });
  if (it != playing_.end()) {
    // Tapped again early on, it carries on; later, it starts again. It never piles up.
    const double elapsed = static_cast<double>(now - it->from) / e_.clock().fps;
    // A hop lasts 0.6 seconds, so a second tap within 0.3 is swallowed, sound included. A
    // different answer replaces the running one at once.
    if (it->answer == a && elapsed < 0.5 * answerInfo(a).seconds) return;
    playing_.erase(it);
  }
  // The old entry has been erased by now, so an object has at most one entry here; playing and the
  // wink in faceLook can rely on that.
  playing_.push_back({obj, a, now, strength});
  e_.services().audio->play(voiceOf(obj), SoundDesc{.clip = sound, .volume = volume});
}

bool Answers::playing(SceneObject obj) const {
  return std::any_of(playing_.begin(), playing_.end(), [&](const Playing& p) { return p.obj == obj; });
}

void Answers::touched() {
  // Restarts the wait but keeps the target, so the same hint returns after another full
  // kHintSeconds.
  hint_.since = e_.clock().frame;
  hint_.shown = false;
}

void Answers::clear() {
  // The looks are reset first, while looked_ still says which objects carry one.
  for (SceneObject h : looked_) {
    if (Object* o = e_.world().get(h)) o->look = Look{};
  }
  playing_.clear();
  faces_.clear();
  notYets_.clear();
  looked_.clear();
  decals_.clear();
  hint_ = Hint{};
}

void Answers::addFace(SceneObject obj, std::uint64_t behaviour) {
  faces_.emplace_back(obj, behaviour);
}

void Answers::addNotYet(SceneObject obj, std::uint64_t behaviour) {
  notYets_.emplace_back(obj, behaviour);
}

// ---- Drawing it ----

void Answers::compose(SceneObject obj, const Affine& t) {
  Object* o = e_.world().get(obj);
  if (!o) return;
  // A breath and an answer in the same frame are combined; plain assignment would let the last one
  // wipe out the other.
  o->look.pose = o->look.posed ? composeAffine(o->look.pose, t) : t;
  o->look.posed = true;
  // Without this entry update would not reset the look, and the next frame's pose would be added
  // to this one. The search keeps the list free of doubles.
  if (std::find(looked_.begin(), looked_.end(), obj) == looked_.end()) looked_.push_back(obj);
}

void Answers::pose(SceneObject obj, Answer a, double seconds, float strength) {
  const Object* o = e_.world().get(obj);
  if (!o) return;
  const Pose p = poseAt(a, seconds, strength);
  // A neutral pose is not composed, so the object is not marked as posed for nothing.
  if (p == Pose{}) return;
  float ax = 0, ay = 0, height = 1;
  if (o->sprite) {
    const SpriteDesc& d = o->sprite->desc;
    // The anchor is the point that stays put, measured from the pivot: the middle across, and the
    // bottom edge or the middle in height. Without a sprite it is the pivot itself, with a height
    // of 1.
    ax = (0.5f - d.pivotX) * d.width;
    ay = answerInfo(a).fromFeet ? -d.pivotY * d.height : (0.5f - d.pivotY) * d.height;
    height = d.height;
  }
  const float r = p.rot * static_cast<float>(kPi / 180.0);
  const float cs = std::cos(r);
  const float sn = std::sin(r);
  Affine t;
  // Scales first and rotates afterwards, so the squash follows the object's own axes.
  t.a = cs * p.sx;
  t.b = -sn * p.sy;
  t.c = sn * p.sx;
  t.d = cs * p.sy;
  // Moves the anchor back to where it was, plus the pose's own shift. With the feet at ay = -1 and
  // sy = 0.85, ty is -0.15, and the feet land at -0.85 - 0.15 = -1 again.
  t.tx = ax + p.dx * height - (t.a * ax + t.b * ay);
  t.ty = ay + p.dy * height - (t.c * ax + t.d * ay);
  t.rot = p.rot;
  compose(obj, t);
}

void Answers::faceLook(SceneObject obj, Face& f) {
  Object* o = e_.world().get(obj);
  if (!o || !o->sprite) return;
  const GameClock& clock = e_.clock();
  const std::int64_t now = clock.frame;
  if (!f.seeded) {
    // Its own source, from the run's seed and its name: a face added to a scene changes no other
    // random draw of the game, nor another face's blinking.
    f.rng.seed(e_.config().seed * 2654435761u ^ nameHash(o->name) ^
               static_cast<std::uint32_t>(e_.currentScene()));
    // The first blink comes between 0.5 and 0.5 + blinkMax seconds from now, so faces that start
    // together do not blink together.
    f.nextBlink = now + clock.framesFor(0.5 + draw01(f.rng) * f.blinkMax);
    f.breathPhase = draw01(f.rng);
    f.seeded = true;
  }
  const SpriteDesc& d = o->sprite->desc;
  // The feet stay in place while the body grows: a breathe of 0.02 reaches 1.02 in height and 1.01
  // in width.
  if (f.breathe > 0.0f) {
    const double phase = f.breathPhase + clock.now() / f.breatheSeconds;
    const float k = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * phase));
    const float sy = 1.0f + f.breathe * k;
    const float sx = 1.0f + 0.5f * f.breathe * k;
    const float ax = (0.5f - d.pivotX) * d.width;
    const float ay = -d.pivotY * d.height;
    Affine t;
    t.a = sx;
    t.d = sy;
    t.tx = ax - sx * ax;
    t.ty = ay - sy * ay;
    compose(obj, t);
  }
  if (now >= f.nextBlink) {
    f.blinkStart = now;
    // Now and then a quick second blink.
    const bool twice = draw01(f.rng) < 0.2f;
    // The wait counts from the start of this blink. At 0.35 seconds it outlasts the 0.18 a blink
    // takes, so the eye opens fully before the second one. The number of draws differs between the
    // two cases, which touches only this face's own source.
    const float wait = twice ? 0.35f : f.blinkMin + draw01(f.rng) * (f.blinkMax - f.blinkMin);
    f.nextBlink = now + clock.framesFor(wait);
  }
  float shut = 0.0f;
  if (f.blinkStart >= 0) {
    const double tb = static_cast<double>(now - f.blinkStart) / clock.fps;
    // Closing takes 0.07 seconds, the eye stays shut until 0.11 and is open again at 0.18. At
    // 0.145 the lid is half down.
    if (tb < 0.07) {
      shut = static_cast<float>(tb / 0.07);
    } else if (tb < 0.11) {
      shut = 1.0f;
    } else if (tb < 0.18) {
      shut = static_cast<float>(1.0 - (tb - 0.11) / 0.07);
    }
  }
  // A toy that winks closes its last eye while it plays.
  float wink = 0.0f;
  for (const Playing& p : playing_) {
    if (p.obj != obj || p.answer != Answer::wink) continue;
    const double t = static_cast<double>(now - p.from) / clock.fps;
    const double length = answerInfo(Answer::wink).seconds;
    // The smallest term rules: shut within 0.08 seconds, held, and opened over the last 0.1. Of
    // 0.7 seconds, 0.65 gives 0.5.
    wink = static_cast<float>(std::min({1.0, t / 0.08, (length - t) / 0.1}));
  }
  if (!f.blinkFrame.empty()) {
    // A whole picture cannot be partly shut, so it is swapped once the lid would be more than half
    // down. Such a face never draws separate lids.
    if (std::max(shut, wink) > 0.5f) {
      for (const auto& [name, art] : d.frames) {
        if (name == f.blinkFrame) o->look.art = art;
      }
      if (std::find(looked_.begin(), looked_.end(), obj) == looked_.end()) looked_.push_back(obj);
    }
    return;
  }
  for (std::size_t i = 0; i < f.eyes.size(); ++i) {
    // Only the last eye in the list winks; a blink that is further along still wins.
    const float c = std::max(shut, i + 1 == f.eyes.size() ? wink : 0.0f);
    if (c <= 0.02f) continue;
    // Eye positions are fractions of the picture, turned into distances from the pivot: x 0.7 with
    // pivot 0.5 and width 2 lies 0.4 to the right.
    const float ex = (f.eyes[i].x - d.pivotX) * d.width;
    const float ey = (f.eyes[i].y - d.pivotY) * d.height;
    // A little wider than the eye, so no edge of it peeps past the lid.
    const float w = f.eyeSize.x * d.width * 1.2f;
    const float h = f.eyeSize.y * d.height * 1.2f;
    const float top = ey + h / 2;
    // The lid hangs from the top of the eye and grows downwards; a `c` of 0.5 covers the upper
    // half.
    o->look.overlays.push_back({kLidArt, ex - w / 2, top - c * h, ex + w / 2, top, f.lid});
  }
  if (!o->look.overlays.empty() && std::find(looked_.begin(), looked_.end(), obj) == looked_.end())
    looked_.push_back(obj);
}

// Order of preference: something to carry, then the next button, then the marked control. Each
// must have a reachable point, and `carry` is true only for the first.
SceneObject Answers::hintTarget(bool& carry) const {
  Vec3 at;
  carry = false;
  if (const SceneObject c = carriableObject(e_); c.valid() && reachablePoint(e_, c, at)) {
    carry = true;
    return c;
  }
  if (const SceneObject next = e_.world().find("nextButton");
      liveButton(e_, next) && reachablePoint(e_, next, at))
    return next;
  if (const SceneObject m = markedControl(e_); m.valid() && reachablePoint(e_, m, at)) return m;
  return {};
}

void Answers::showHint() {
  const GameClock& clock = e_.clock();
  bool carry = false;
  const SceneObject target = hintTarget(carry);
  // A new target starts its wait from zero, so a hint does not jump straight to the next thing.
  if (target != hint_.target) hint_ = Hint{target, carry, clock.frame, false};
  const Object* o = e_.world().get(target);
  if (!o) return;
  if (!hint_.shown && clock.frame - hint_.since >= clock.framesFor(kHintSeconds)) {
    hint_.shown = true;
    e_.trace().emit("hint", o->name);
  }
  if (!hint_.shown) return;
  const World& w = e_.world();
  // Counts from the moment the hint became due, so the pulse and the hand start from rest.
  const double t = static_cast<double>(clock.frame - hint_.since) / clock.fps - kHintSeconds;
  // The pulse, a little stronger.
  if (o->sprite) {
    const SpriteDesc& d = o->sprite->desc;
    // Swells from 0 to 1 and back every 0.8 seconds, which makes the object up to 8 percent larger
    // around its middle.
    const float k = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * t / 0.8));
    const float s = 1.0f + 0.08f * k;
    const float ax = (0.5f - d.pivotX) * d.width;
    const float ay = (0.5f - d.pivotY) * d.height;
    Affine a;
    a.a = a.d = s;
    a.tx = ax - s * ax;
    a.ty = ay - s * ay;
    compose(target, a);
  }
  const int layer = drawLayer(*o);
  auto hand = [&](const Vec3& tip, float away, float alpha) {
    // Places the picture so that its fingertip, not its corner, is on `tip`. `away` draws the hand
    // back to the right and down, away from what it points at.
    float x0 = tip.x - kHandTipX * kHandWidth + away;
    float y1 = tip.y + kHandTipY * kHandHeight - away;
    // A control near the screen's edge: the hand slides up and in over it rather than off the screen.
    x0 -= std::max(0.0f, x0 + kHandWidth - w.halfWidth());
    // With a half height of 5 and y1 at -4 the lower edge would be at -5.58, so the hand moves up
    // by 0.58. The line above does the same for the right edge.
    y1 += std::max(0.0f, -w.halfHeight() - (y1 - kHandHeight));
    decals_.push_back({kHandArt, Rect{{x0, y1 - kHandHeight, 0}, {x0 + kHandWidth, y1, 0}},
                       Color{1, 1, 1, alpha}, layer, 1001});
  };
  const Rect r = w.bounds(target);
  if (!hint_.carry) {
    // The scene's own hand, already pointing at it, is hand enough.
    const SceneObject own = w.find("hand");
    if (visibleOnScreen(e_, own)) {
      const Rect a = w.bounds(own);
      // Zero when the two overlap sideways, otherwise the distance between the facing edges.
      const float gapX = std::max({0.0f, a.min.x - r.max.x, r.min.x - a.max.x});
      const float gapY = std::max({0.0f, a.min.y - r.max.y, r.min.y - a.max.y});
      // Skips only the drawn hand; the pulse has already been composed above.
      if (gapX < 0.5f && gapY < 0.5f) return;
    }
    const float bob = 0.14f * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * t / 0.9));
    // The tip rests a fifth of the size right of and below the middle, so the hand leaves most of
    // the control uncovered.
    hand(Vec3{r.centre().x + 0.2f * r.width(), r.centre().y - 0.2f * r.height(), 0}, bob, 1.0f);
    return;
  }
  // The way to its place: the place shown faintly, and a ghost of the object carried there by a hand.
  const SceneObject zone = w.find("rect1");
  const Object* z = w.get(zone);
  if (!z) return;
  const Rect zr = w.bounds(zone);
  if (z->sprite && !z->sprite->art.empty()) {
    const float glow = 0.3f + 0.2f * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * t / 1.2));
    // The orders 999, 1000 and 1001 stack the place, the ghost and the hand within a layer.
    decals_.push_back({z->sprite->art, zr, Color{1, 1, 1, glow}, 0, 999});
  }
  constexpr double kCycle = 2.4;
  const double u = std::fmod(std::max(0.0, t), kCycle) / kCycle;
  // Of the 2.4 second cycle the ghost waits 0.36, travels until 1.68 and then rests at the place.
  const float along = smooth((u - 0.15) / 0.55);
  // Fades in over the first 12 percent and out over the last 15, so the jump back to the start is
  // not seen.
  const float fade =
      u < 0.12 ? static_cast<float>(u / 0.12) : (u > 0.85 ? static_cast<float>((1.0 - u) / 0.15) : 1.0f);
  const Vec3 from = r.centre();
  const Vec3 to = zr.centre();
  const Vec3 at = from + (to - from) * along;
  if (o->sprite && !o->sprite->art.empty()) {
    const float hw = r.width() / 2;
    const float hh = r.height() / 2;
    decals_.push_back({o->sprite->art, Rect{{at.x - hw, at.y - hh, 0}, {at.x + hw, at.y + hh, 0}},
                       Color{1, 1, 1, 0.45f * fade}, 0, 1000});
  }
  hand(at, 0.0f, 0.9f * fade);
}

// The order matters: old looks go first, because everything after adds to them. Faces, answers and
// the hint then compose onto the same objects.
void Answers::update() {
  World& w = e_.world();
  for (SceneObject h : looked_) {
    if (Object* o = w.get(h)) o->look = Look{};
  }
  looked_.clear();
  decals_.clear();
  const GameClock& clock = e_.clock();
  for (std::size_t i = 0; i < faces_.size();) {
    Face* f = byId<Face>(w.get(faces_[i].first), faces_[i].second);
    if (!f) {
      // After an erase the next entry sits at the same index, so `i` must not move on. The two
      // loops below do the same.
      faces_.erase(faces_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // A face on an inactive object keeps its entry but is not advanced, and goes on once the
    // object is active again.
    if (w.activeInHierarchy(faces_[i].first)) faceLook(faces_[i].first, *f);
    ++i;
  }
  for (std::size_t i = 0; i < notYets_.size();) {
    Object* o = w.get(notYets_[i].first);
    NotYet* n = byId<NotYet>(o, notYets_[i].second);
    if (!n) {
      notYets_.erase(notYets_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // Marked once the thing has become usable and not taken back here, so press stops nudging it
    // even if its collider is later disabled.
    if (takesPresses(*o) || (o->button && o->button->enabled)) n->done = true;
    ++i;
  }
  for (std::size_t i = 0; i < playing_.size();) {
    const Playing p = playing_[i];
    const double t = static_cast<double>(clock.frame - p.from) / clock.fps;
    // Answers end here, after the faces have run. faceLook may therefore meet a wink at its very
    // end, where its value is zero or less and shuts nothing.
    if (!w.alive(p.obj) || t >= answerInfo(p.answer).seconds) {
      playing_.erase(playing_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    pose(p.obj, p.answer, t, p.strength);
    ++i;
  }
  showHint();
}

}  // namespace loaf
