/*
 * Steps one game world in fixed frames and replaces the scene in it. A scene description is
 * checked whole by validate before instantiate turns it into objects and behaviours; scene loads
 * and panels added to a running scene share that path. A frame not covered by an ad starts waiting
 * behaviours, hands out input, then runs sequences, tweens, answers and particles. Destroys,
 * detaches and load requests made meanwhile are queued and carried out by endOfFrame. Loops that
 * call into an object's behaviours look the object up again on every turn, because such a call may
 * change the world.
 */
#include "platform/engine/engine.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "platform/services/ad_service.hpp"
#include "platform/services/pref_store.hpp"
#include "platform/services/settings.hpp"

namespace loaf {
namespace {

// Behaviour ids are unique across the whole process, so a reference kept in a class-wide field can
// never mistake a behaviour of a later world for the one it meant.
std::atomic<std::uint64_t> gNextBehaviourId{1};

// Objects under objects under objects: far more than any scene lays out.
constexpr int kMaxParentDepth = 64;

// Generation goes in the upper 32 bits and index in the lower: generation 3, index 5 gives
// 12884901893. Handles that share an index but differ in generation therefore get different audio
// voices.
std::uint64_t sourceKey(SceneObject h) {
  return (static_cast<std::uint64_t>(h.generation) << 32) | h.index;
}

// An object with both a sprite and a text counts by its sprite alone.
int drawOrder(const Object& o) {
  if (o.sprite) return o.sprite->order;
  if (o.text) return o.text->order;
  return 0;
}

// %g keeps at most six significant digits and drops trailing zeros, so 1.0 reads "1" in a message;
// 32 characters are enough for any double.
std::string shown(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// One setting of a placed behaviour against what its type declares; a mismatch names the setting.
void checkSetting(const std::string& file, const std::string& path, const FieldSpec& f,
                  const nlohmann::json& v) {
  auto fail = [&](const std::string& problem) { throw SceneFileError(file, path, problem); };
  // Both limits are allowed values: with min 0 and max 10, 10 passes and 10.5 throws. The path is
  // a parameter so that the error can point at one coordinate rather than the whole setting.
  auto inRange = [&](const nlohmann::json& n, const std::string& at) {
    if (!n.is_number()) throw SceneFileError(file, at, "expected a number");
    const double d = n.get<double>();
    if (d < f.min || d > f.max)
      throw SceneFileError(file, at, "must be between " + shown(f.min) + " and " + shown(f.max));
  };
  auto point = [&](const nlohmann::json& p, const std::string& at) {
    if (!p.is_array() || p.size() != 2) throw SceneFileError(file, at, "expected a point [x, y]");
    inRange(p[0], at + "/0");
    inRange(p[1], at + "/1");
  };
  // Each case tests the JSON type before it reads the value. A get of the wrong type would throw
  // the JSON library's own exception, which validate does not catch.
  switch (f.kind) {
    // Only the type is checked here; validate looks the name up afterwards, since this function
    // does not see the other objects.
    case FieldSpec::Kind::object:
      if (!v.is_string()) fail("expected an object name");
      break;
    case FieldSpec::Kind::string: {
      if (!v.is_string()) fail("expected a string");
      const std::string s = v.get<std::string>();
      // An empty list of choices leaves the string free.
      if (!f.choices.empty() && std::find(f.choices.begin(), f.choices.end(), s) == f.choices.end()) {
        std::string all;
        for (const std::string& c : f.choices) all += (all.empty() ? "" : ", ") + c;
        fail("\"" + s + "\" is not one of " + all);
      }
      // Files are named inside their folder; a scene file never reaches outside it.
      if (!f.folder.empty() && (s.empty() || s.find("..") != std::string::npos ||
                                s.find('/') != std::string::npos || s.find('\\') != std::string::npos)) {
        fail("must be a file name inside the " + f.folder + " folder");
      }
      break;
    }
    case FieldSpec::Kind::number:
      inRange(v, path);
      break;
    case FieldSpec::Kind::integer:
      // A number written as 3.0 is stored as floating point and refused, although its value is
      // whole.
      if (!v.is_number_integer()) fail("expected an integer");
      inRange(v, path);
      break;
    case FieldSpec::Kind::point:
      point(v, path);
      break;
    case FieldSpec::Kind::points:
      if (!v.is_array() || v.empty() || v.size() > 16) fail("expected 1 to 16 points [x, y]");
      // The index joins the path, so a bad y in the third point is reported at ".../2/1". Both
      // coordinates are held to the same min and max.
      for (std::size_t i = 0; i < v.size(); ++i) point(v[i], path + "/" + std::to_string(i));
      break;
    // The range is fixed at 0 to 1 here; the min and max of the field are not consulted.
    case FieldSpec::Kind::color:
      if (!v.is_array() || v.size() < 3 || v.size() > 4) fail("expected a colour [r, g, b] or [r, g, b, a]");
      for (std::size_t i = 0; i < v.size(); ++i) {
        const std::string at = path + "/" + std::to_string(i);
        if (!v[i].is_number()) throw SceneFileError(file, at, "expected a number");
        const double d = v[i].get<double>();
        if (d < 0.0 || d > 1.0) throw SceneFileError(file, at, "colour parts go from 0 to 1");
      }
      break;
  }
}

}  // namespace

// Every preference the game writes shows in the trace.
class TracedPrefs : public PrefStore {
 public:
  // Keeps references only: the wrapped store and the trace must outlive it.
  TracedPrefs(PrefStore& inner, Trace& trace) : inner_(inner), trace_(trace) {}
  bool hasKey(std::string_view key) const override { return inner_.hasKey(key); }
  int getInt(std::string_view key, int fallback) const override { return inner_.getInt(key, fallback); }
  // Nothing compares old and new, so a write that leaves the value unchanged is traced too. Reads
  // pass through untraced.
  void setInt(std::string_view key, int value) override {
    trace_.emit("pref", std::string(key), value);
    inner_.setInt(key, value);
  }
  void flush() override { inner_.flush(); }

 private:
  PrefStore& inner_;
  Trace& trace_;
};

// The tween system's way into the world: it reads and writes transforms by handle and calls a step
// when a tween completes. Scale and shake share localScale, so two such tweens on one object write
// the same value.
class Engine::Host : public TweenHost {
 public:
  explicit Host(Engine& e) : e_(e) {}
  bool alive(SceneObject obj) const override { return e_.world_.alive(obj); }
  Vec3 read(SceneObject obj, TweenKind kind, bool local) const override {
    const Object* o = e_.world_.get(obj);
    if (!o) return {};
    switch (kind) {
      case TweenKind::move:
        return local ? o->localPos : e_.world_.worldPosition(obj);
      case TweenKind::rotate:
        return local ? o->localRot : e_.world_.worldRotation(obj);
      // `local` plays no part for these two: they work on the local scale either way.
      case TweenKind::scale:
      case TweenKind::shake:
        return o->localScale;
    }
    return {};
  }
  // A write to an object that is gone is dropped without a fault.
  void write(SceneObject obj, TweenKind kind, bool local, const Vec3& v) override {
    Object* o = e_.world_.get(obj);
    if (!o) return;
    switch (kind) {
      case TweenKind::move:
        if (local) {
          o->localPos = v;
        } else {
          e_.world_.setWorldPosition(obj, v);
        }
        break;
      case TweenKind::rotate:
        if (local) {
          o->localRot = v;
        } else {
          e_.world_.setWorldRotation(obj, v);
        }
        break;
      case TweenKind::scale:
      case TweenKind::shake:
        o->localScale = v;
        break;
    }
  }
  void complete(SceneObject target, const std::string& step) override { e_.callStep(target, step); }
  float random01() override { return e_.random01(); }
  World* world() override { return &e_.world_; }

 private:
  Engine& e_;
};

// Members are built in the order the class declares them, not the order listed here: config_ comes
// first so that the seeds can be read from it. stage_, host_ and answers_ receive the engine while
// later members are still unbuilt, so their constructors must not use those. Particles have their
// own generator, so drawing them does not shift the sequence that random01 returns.
Engine::Engine(EngineConfig config, const BehaviourRegistry& registry, EngineServices services)
    : config_(std::move(config)),
      registry_(registry),
      services_(std::move(services)),
      runner_(clock_),
      stage_(*this),
      host_(std::make_unique<Host>(*this)),
      answers_(std::make_unique<Answers>(*this)),
      rng_(config_.seed),
      particleRng_(config_.seed ^ 0x9e3779b9u) {
  // A frame lasts 1/fps seconds, so a rate of 0 or less is raised to 1.
  clock_.fps = std::max(1, config_.fps);
  trace_.setClock(&clock_);
  // Services left null are filled with defaults the engine owns, so later code can call audio and
  // prefs without testing the pointer. Those passed in stay the caller's and must outlive the
  // engine.
  if (!services_.audio) services_.audio = &nullAudio_;
  if (!services_.prefs) {
    ownPrefs_ = std::make_unique<MemoryPrefStore>();
    services_.prefs = ownPrefs_.get();
  }
  // Must follow the block above, which makes sure there is a store to refer to.
  tracedPrefs_ = std::make_unique<TracedPrefs>(*services_.prefs, trace_);
  if (!services_.ads) {
    ownAds_ = std::make_unique<AdService>(AdService::Network::none, AdService::TraceFn{});
    services_.ads = ownAds_.get();
  }
  if (!services_.settings) {
    ownSettings_ = std::make_unique<Settings>(Settings::defaults());
    services_.settings = ownSettings_.get();
  }
  // gameState() dereferences state_, so a registry without makeState gets a plain base object.
  state_ = registry_.makeState ? registry_.makeState() : std::make_unique<GameStateBase>();
  setViewport(config_.viewportWidth, config_.viewportHeight);
}

// The scene number is part of the compared text: a mistake repeated every frame in scene 2 is
// reported once, and once more if it turns up in scene 3. The line is kept in faults_ even when
// onFault is set.
void Engine::fault(const std::string& message) {
  const std::string line = "scene " + std::to_string(scene_) + ": " + message;
  if (std::find(faults_.begin(), faults_.end(), line) != faults_.end()) return;
  faults_.push_back(line);
  if (onFault) {
    onFault(line);
  } else {
    std::fprintf(stderr, "loaf: fault: %s\n", line.c_str());
  }
}

std::unique_ptr<Behaviour> Engine::make(const BehaviourType& type, const BehaviourSettings& settings,
                                        SceneObject obj) {
  // While type.make runs, current() points at this record, so the stage and type name can be had
  // before the fields below are filled in. The earlier pointer is put back afterwards, which lets
  // one make happen inside another. The record lives on the stack and must not be kept.
  BehaviourBirth birth{&stage_, type.name};
  BehaviourBirth* outer = BehaviourBirth::current();
  BehaviourBirth::current() = &birth;
  std::unique_ptr<Behaviour> b = type.make(settings);
  BehaviourBirth::current() = outer;
  // Set only after the constructor has returned, so a constructor cannot rely on them. typeInfo_
  // points at the type passed in, which must outlive the behaviour.
  b->type_ = type.name;
  b->typeInfo_ = &type;
  b->stage_ = &stage_;
  b->self_ = obj;
  // Ids count up from 1, which leaves 0 free to mean no behaviour in behaviourAlive.
  b->id_ = gNextBehaviourId++;
  return b;
}

Engine::~Engine() {
  // Sequences and delayed calls hold pointers into behaviours: end them before the objects go.
  runner_.clear();
  tweens_.clear();
}

std::string Engine::scenePath(int index) const {
  return config_.assetsDir + "/scenes/scene_" + std::to_string(index) + ".json";
}

// The height always shows 10 units and the width follows the aspect: 1280x720 gives half extents
// of about 8.89 and 5. Raising sizes to at least 1 keeps the division defined. Drawing sizes
// depend on the pixels per unit, so the lists go stale with each call.
void Engine::setViewport(int width, int height) {
  vw_ = std::max(1, width);
  vh_ = std::max(1, height);
  world_.setHalfExtents(5.0f * static_cast<float>(vw_) / static_cast<float>(vh_), 5.0f);
  expectedStale_ = true;
  ++expectedSerial_;
}

// nextAds_ is empty when the registry has no fullScreenAdOf; the answer is then false for every
// kind, Cover::nothing included.
bool Engine::nextBrings(AdService::Cover kind) const {
  return std::find(nextAds_.begin(), nextAds_.end(), kind) != nextAds_.end();
}

// Goes through nextScenes() to refresh stale lists first. The reference is to the engine's own
// vector, which the next refresh rewrites.
const std::vector<Drawing>& Engine::shownDrawings() {
  nextScenes();
  return shownDrawings_;
}

// Refreshes too, so the count matches the list whichever of the two is asked for first.
std::size_t Engine::shownAtStart() {
  nextScenes();
  return shownAtStart_;
}

// Parsing the files of the following scenes is put off until someone asks, then the result is
// reused until a load or a viewport change marks it stale.
const std::vector<Engine::NextScene>& Engine::nextScenes() {
  if (!expectedStale_) return nextScenes_;
  expectedStale_ = false;
  shownDrawings_.clear();
  shownAtStart_ = 0;
  nextScenes_.clear();
  const float hw = world_.halfWidth(), hh = world_.halfHeight(), ppu = pixelsPerUnit();
  if (scene_ >= 0) {
    // The size between the two passes marks the split: 12 drawings at the start and 5 later give
    // shownAtStart_ 12 in a list of 17. Swapping the passes would break that meaning.
    addSceneDrawings(shownDesc_, hw, hh, ppu, shownDrawings_, false);
    shownAtStart_ = shownDrawings_.size();
    addSceneDrawings(shownDesc_, hw, hh, ppu, shownDrawings_, true);
  }
  for (std::size_t i = 0; i < scenesAfter_.size(); ++i) {
    // Added before the file is parsed, so a scene whose file is bad still appears with its index
    // and ad.
    NextScene& next = nextScenes_.emplace_back();
    next.index = scenesAfter_[i];
    // nextAds_ runs parallel to scenesAfter_ or is empty; the bound covers the empty case.
    next.ad = i < nextAds_.size() ? nextAds_[i] : AdService::Cover::nothing;
    try {
      // What a scene shows later is made ahead while it plays: of those to come, what they start with.
      addSceneDrawings(parseSceneFile(scenePath(next.index)), hw, hh, ppu, next.drawings, false);
    } catch (const SceneFileError&) {
      // Reported when the scene is loaded; nothing is made ahead for it.
    }
  }
  return nextScenes_;
}

// Screen y grows downward from the top left corner, world y upward from the centre. At 1280x720 a
// unit is 72 pixels, so pixel (1000, 180) becomes (360/72, 180/72) = (5, 2.5).
Vec3 Engine::screenToWorld(float sx, float sy) const {
  const float ppu = pixelsPerUnit();
  return {(sx - static_cast<float>(vw_) * 0.5f) / ppu, (static_cast<float>(vh_) * 0.5f - sy) / ppu, 0.0f};
}

// The inverse of screenToWorld: (5, 2.5) goes back to pixel (1000, 180). The depth is dropped.
Vec3 Engine::worldToScreen(const Vec3& w) const {
  const float ppu = pixelsPerUnit();
  return {w.x * ppu + static_cast<float>(vw_) * 0.5f, static_cast<float>(vh_) * 0.5f - w.y * ppu, 0.0f};
}

// A square 1.1 units wide, its centre 0.9 in from the right and top edges, so it follows the
// corner when the viewport changes shape.
Rect Engine::adCloseRect() const {
  const float cx = world_.halfWidth() - 0.9f;
  const float cy = world_.halfHeight() - 0.9f;
  return Rect{{cx - 0.55f, cy - 0.55f, 0}, {cx + 0.55f, cy + 0.55f, 0}};
}

// The shift leaves 24 bits, which a float holds exactly, and the factor is 2^-24. The result
// reaches 0 but never 1; a draw of 0x80000000 gives 0.5.
float Engine::random01() {
  return static_cast<float>(rng_() >> 8) * (1.0f / 16777216.0f);
}

// Removes the old objects on the spot, so a behaviour that calls this could be freed while its own
// code is running. Scene code goes through requestLoad instead.
bool Engine::loadNow(int index, std::string* error) {
  try {
    const SceneDesc desc = parseSceneFile(scenePath(index));
    // The game's own check is optional and runs only on this path; loadDesc and spawn do without
    // it.
    if (registry_.sceneCheck) {
      const std::vector<std::string> faults = registry_.sceneCheck(registry_, config_.assetsDir, index, desc);
      if (!faults.empty()) {
        if (error) {
          *error = faults.front();
          // Three faults give the first message followed by "(and 2 more: ...)".
          if (faults.size() > 1)
            *error += " (and " + std::to_string(faults.size() - 1) + " more: loaf --check-scenes)";
        }
        return false;
      }
    }
    return build(index, desc, error);
  } catch (const SceneFileError& e) {
    if (error) *error = e.what();
    return false;
  }
}

bool Engine::loadDesc(int index, const SceneDesc& desc, std::string* error) {
  return build(index, desc, error);
}

// There is one slot: a later request in the same frame replaces the earlier one. endOfFrame acts
// only on indexes from 0 up, so a negative one cancels a waiting request.
void Engine::requestLoad(int index) {
  pendingLoad_ = index;
}

bool Engine::build(int index, const SceneDesc& desc, std::string* error) {
  // Everything that depends on the whole scene is checked before the old scene goes, so a bad file
  // leaves the game where it was.
  if (!validate(desc, error)) return false;
  unloadScene();
  scene_ = index;
  // frame() advances the clock before it starts behaviours, so sceneUnstarted() turns false as the
  // next uncovered frame begins.
  loadedAt_ = clock_.frame;
  background_ = desc.background;
  // The trace and scene_ change before instantiate, so that whatever awake() traces or reports
  // carries the new scene number.
  trace_.setScene(index);
  // A kept object survives unloadScene and may still be the old controller. Without this reset
  // instantiate would not choose the new scene's one, as it fills only an invalid handle.
  controller_ = SceneObject{};
  instantiate(desc);
  // Kept so that a viewport change can work the drawings out again without reading the scene file.
  shownDesc_ = desc;
  // Where the game stands now (the loading scene reads which chapter it opens next).
  scenesAfter_ = registry_.scenesAfter ? registry_.scenesAfter(stage_, index) : std::vector<int>{};
  shownAd_ = registry_.fullScreenAdOf ? registry_.fullScreenAdOf(index) : AdService::Cover::nothing;
  nextAds_.clear();
  if (registry_.fullScreenAdOf) {
    for (int next : scenesAfter_) nextAds_.push_back(registry_.fullScreenAdOf(next));
  }
  expectedStale_ = true;
  ++expectedSerial_;
  return true;
}

// Stops at the first problem and changes nothing. instantiate depends on a pass: it uses the
// registry's types and the named objects without testing them again.
bool Engine::validate(const SceneDesc& desc, std::string* error) const {
  try {
    std::map<std::string, std::vector<std::size_t>, std::less<>> byName;
    for (std::size_t i = 0; i < desc.objects.size(); ++i) byName[desc.objects[i].name].push_back(i);
    // Duplicate names are allowed as long as nothing refers to them; only a reference needs
    // exactly one match.
    auto unique = [&](const std::string& name, const std::string& path, const char* what) -> std::size_t {
      auto it = byName.find(name);
      if (it == byName.end())
        throw SceneFileError(desc.file, path, std::string("no object named \"") + name + "\"" + what);
      if (it->second.size() > 1) {
        throw SceneFileError(desc.file, path,
                             "\"" + name + "\" names " + std::to_string(it->second.size()) +
                                 " objects; it must name one" + what);
      }
      return it->second[0];
    };
    // How deep each object sits, found once per object so that a long chain costs its length, not its
    // length squared: 0 not yet known, -1 on the walk under way (met again, the parents form a loop).
    // Chains deeper than any scene needs are refused, so that every later walk up is short.
    std::vector<int> depth(desc.objects.size(), 0);
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < desc.objects.size(); ++i) {
      chain.clear();
      int above = 0;
      // Walks up until it meets a known depth or a root. With A under B under C, starting at A
      // collects A, B, C; the reverse pass then gives C 1, B 2 and A 3. An object D under A later
      // starts from above = 3 and gets 4 after one step.
      for (std::size_t at = i; depth[at] <= 0;) {
        if (depth[at] < 0)
          throw SceneFileError(desc.file, desc.objects[at].jsonPath + "/parent", "parents form a loop");
        depth[at] = -1;
        chain.push_back(at);
        const ObjectDesc& d = desc.objects[at];
        if (d.parent.empty()) break;
        at = unique(d.parent, d.jsonPath + "/parent", "");
        if (depth[at] > 0) above = depth[at];
      }
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) depth[*it] = ++above;
      // A root has depth 1, so a chain of 64 objects passes and one of 65 is refused.
      if (depth[i] > kMaxParentDepth) {
        throw SceneFileError(desc.file, desc.objects[i].jsonPath + "/parent",
                             "parents nest more than " + std::to_string(kMaxParentDepth) + " deep");
      }
    }
    for (const ObjectDesc& o : desc.objects) {
      // An empty target is valid: release() then sends the step to the scene's controller.
      if (o.button && !o.button->target.empty()) unique(o.button->target, o.jsonPath + "/button/target", "");
      for (const BehaviourDesc& b : o.behaviours) {
        const BehaviourType* type = registry_.find(b.type);
        if (!type)
          throw SceneFileError(desc.file, b.jsonPath + "/type", "unknown behaviour \"" + b.type + "\"");
        // Only settings present in the file are checked; a declared one that is left out passes.
        for (auto it = b.settings.begin(); it != b.settings.end(); ++it) {
          auto field = std::find_if(type->fields.begin(), type->fields.end(),
                                    [&](const FieldSpec& f) { return f.name == it.key(); });
          const std::string path = b.jsonPath + "/" + it.key();
          if (field == type->fields.end()) {
            throw SceneFileError(desc.file, path, b.type + " has no setting \"" + it.key() + "\"");
          }
          checkSetting(desc.file, path, *field, *it);
          // The name must be found in this same description, so a panel's settings cannot point at
          // objects of the scene it is added to.
          if (field->kind == FieldSpec::Kind::object) unique(it->get<std::string>(), path, "");
        }
      }
    }
  } catch (const SceneFileError& e) {
    if (error) *error = e.what();
    return false;
  }

  return true;
}

SceneObject Engine::spawn(const std::string& panel, std::string* error) {
  const std::string file = config_.assetsDir + "/panels/" + panel + ".json";
  // Maps a panel's name to the behaviour it must hold, or to an empty string when it needs none.
  // Asked before the file is opened.
  const auto declared = registry_.panels().find(panel);
  if (declared == registry_.panels().end()) {
    if (error) *error = "the game declares no panel \"" + panel + "\"";
    return {};
  }
  try {
    const SceneDesc desc = parseSceneFile(file);
    if (!validate(desc, error)) return {};
    // A panel without the behaviour that runs it would show and never go away.
    if (const std::string& needed = declared->second; !needed.empty()) {
      bool held = false;
      for (const ObjectDesc& d : desc.objects) {
        // Any object of the panel may carry it, not just the root.
        for (const BehaviourDesc& b : d.behaviours) held = held || b.type == needed;
      }
      if (!held) {
        if (error) *error = file + ": holds no " + needed + ", which runs the panel";
        return {};
      }
    }
    for (const ObjectDesc& d : desc.objects) {
      // Handles come back in the order of desc.objects, so the position of d picks its own handle.
      // Parent loops have been refused by now, so a panel with objects has a root, and the error
      // below is reached only by an empty one.
      if (d.parent.empty()) return instantiate(desc)[static_cast<std::size_t>(&d - desc.objects.data())];
    }
    if (error) *error = file + ": holds no object";
  } catch (const SceneFileError& e) {
    if (error) *error = e.what();
  }
  return {};
}

// Works in passes: place every object, make every behaviour, then awake them, then begin sounds
// and particles, then queue the starts. An awake() can therefore already find all objects and
// behaviours of the description.
std::vector<SceneObject> Engine::instantiate(const SceneDesc& desc) {
  std::map<std::string, SceneObject, std::less<>> firstByName;
  const std::vector<SceneObject> handles = placeObjects(world_, desc, firstByName);

  std::vector<Behaviour*> created;
  for (std::size_t i = 0; i < desc.objects.size(); ++i) {
    for (const BehaviourDesc& bd : desc.objects[i].behaviours) {
      const BehaviourType* type = registry_.find(bd.type);
      BehaviourSettings settings;
      settings.values = bd.settings;
      for (const FieldSpec& f : type->fields) {
        // Settings the file leaves out get no entry. validate has made sure that a name used here
        // belongs to one object, so the first by that name is the right one.
        if (f.kind == FieldSpec::Kind::object && bd.settings.contains(f.name)) {
          settings.objects[f.name] = firstByName[bd.settings[f.name].get<std::string>()];
        }
      }
      std::unique_ptr<Behaviour> b = make(*type, settings, handles[i]);
      // The first controller in file order wins. A panel added to a scene that has one leaves it
      // in place.
      if (type->controller && !controller_.valid()) controller_ = handles[i];
      created.push_back(b.get());
      world_.get(handles[i])->behaviours.push_back(std::move(b));
    }
  }
  // The plain pointers hold through this loop because detachLater only marks and destroyLater only
  // queues. One awake() may detach a behaviour further down the list, hence the test.
  for (Behaviour* b : created) {
    if (!b->removed_) b->awake();
  }
  for (SceneObject h : handles) {
    const Object* o = world_.get(h);
    // An awake() may already have asked for the object to be destroyed; it then makes no sound in
    // its last moments.
    if (!o || std::find(toDestroy_.begin(), toDestroy_.end(), h) != toDestroy_.end()) continue;
    if (!world_.activeInHierarchy(h)) continue;
    if (o->sound && o->sound->playOnCreate) playSound(h);
    if (o->emitter && o->emitter->desc.playOnCreate) playParticles(h);
  }
  // Queued by handle and id rather than by pointer, since the behaviour may be gone when
  // startPending gets to it.
  for (Behaviour* b : created) toStart_.emplace_back(b->self_, b->id_);
  return handles;
}

void Engine::unloadScene() {
  for (SceneObject h : world_.all()) {
    const Object* o = world_.get(h);
    // `keep` counts on roots only: a kept root holds on to its whole subtree, while a child marked
    // keep goes with a root that is not.
    if (!o || o->keep) continue;
    // Children go with their parents; roots are removed here.
    if (world_.get(o->parent)) continue;
    removeNow(h);
  }
  // pointerDown_ is left alone: a finger held across the load must lift before a new press counts,
  // and its release reaches no object of the old scene.
  pressedButton_ = SceneObject{};
  pressedObject_ = SceneObject{};
  toDestroy_.clear();
  toDetach_.clear();
  answers_->clear();
}

void Engine::removeNow(SceneObject h) {
  Object* o = world_.get(h);
  if (!o) return;
  // A copy, because removing a child may change the list being walked.
  const std::vector<SceneObject> kids = o->children;
  for (SceneObject c : kids) removeNow(c);
  o = world_.get(h);
  if (!o) return;
  for (auto& b : o->behaviours) {
    // Sequences hold pointers into the behaviour, so they end before world_.remove takes the
    // object away.
    runner_.clearOwner(b->id_);
    b->removed_ = true;
  }
  tweens_.forget(h);
  if (o->sound) services_.audio->stop(sourceKey(h));
  if (h == controller_) controller_ = SceneObject{};
  world_.remove(h);
}

void Engine::frame(const std::vector<PointerEvent>& events) {
  // Counts frames under an ad as well, unlike clock_.frame.
  ++platformFrames_;
  AdService* ads = services_.ads;
  if (ads) {
    // Sampled before the update and compared again after it: the game stands still only if the ad
    // covered it at both moments. An ad that closes in this update lets the game run in the same
    // frame.
    const bool covered = ads->coversGame();
    if (covered) {
      for (const PointerEvent& ev : events) {
        if (ev.kind != PointerEvent::Kind::down) continue;
        const Vec3 p = screenToWorld(ev.x, ev.y);
        if (adCloseRect().contains(p.x, p.y)) ads->close();
      }
    }
    ads->update(clock_.dt());
    if (covered && ads->coversGame()) {
      // The flag makes pauseAll run once per cover instead of every frame, and tells the first
      // free frame to resume.
      if (!audioPaused_) {
        services_.audio->pauseAll();
        audioPaused_ = true;
      }
      // The finger that was down when the ad came up does not carry on into the game.
      pointerDown_ = false;
      pressedButton_ = SceneObject{};
      pressedObject_ = SceneObject{};
      return;
    }
    if (ads->coversGame()) {
      // It came up during this update: the game pauses from the next frame on.
    }
  }
  if (audioPaused_) {
    services_.audio->resumeAll();
    audioPaused_ = false;
  }
  ++clock_.frame;
  startPending();
  if (registry_.everyFrame) {
    // A copy, so a hook that edits the list changes what handleInput sees but not the caller's
    // events.
    std::vector<PointerEvent> seen = events;
    registry_.everyFrame(stage_, seen);
    handleInput(seen);
  } else {
    handleInput(events);
  }
  runner_.tick();
  tweens_.update(*host_, clock_.frame, clock_.fps);
  answers_->update();
  updateParticles();
  // Comes last, when none of the behaviours called above is still running, so freeing objects and
  // changing scenes cannot pull one away beneath its own call.
  endOfFrame();
}

void Engine::startPending() {
  std::vector<std::pair<SceneObject, std::uint64_t>> batch;
  // The queue is emptied first: behaviours added by a start() wait for the next frame instead of
  // growing the list being walked.
  batch.swap(toStart_);
  for (auto [obj, id] : batch) {
    Object* o = world_.get(obj);
    if (!o) continue;
    for (std::size_t i = 0; i < o->behaviours.size(); ++i) {
      Behaviour* b = o->behaviours[i].get();
      // One detached before its first frame never starts.
      if (b->id_ != id || b->removed_ || b->started_) continue;
      b->started_ = true;
      const BehaviourType* type = registry_.find(b->type_);
      if (type && type->controller) trace_.emit("start", scene_);
      b->start();
      break;
    }
    o = world_.get(obj);
    if (!o) continue;
  }
}

// Follows a single press: a second down while one is held is ignored, as is an up with none held.
void Engine::handleInput(const std::vector<PointerEvent>& events) {
  for (const PointerEvent& ev : events) {
    switch (ev.kind) {
      case PointerEvent::Kind::down:
        if (!pointerDown_) press(ev.x, ev.y);
        break;
      case PointerEvent::Kind::move:
        pointerX_ = ev.x;
        pointerY_ = ev.y;
        break;
      case PointerEvent::Kind::up:
        if (pointerDown_) release(ev.x, ev.y);
        break;
    }
  }
  // Carrying begins the frame after the press: pressed in frame 100, first onCarry in 101. It then
  // comes once per frame, whether or not the pointer moved.
  if (pointerDown_ && clock_.frame > pressFrame_ && world_.alive(pressedObject_)) {
    for (std::size_t i = 0;; ++i) {
      Object* o = world_.get(pressedObject_);
      if (!o || i >= o->behaviours.size()) break;
      Behaviour* b = o->behaviours[i].get();
      if (b->started_ && !b->removed_) b->onCarry();
    }
  }
}

SceneObject Engine::hitTest(const Vec3& p) const {
  SceneObject best;
  std::tuple<int, int, std::uint64_t> bestKey{-1, 0, 0};
  // The key holds the scene order, so the visiting order does not matter.
  world_.forEachLive([&](SceneObject h) {
    const Object* o = world_.get(h);
    // A blocking sprite counts as a hit without having a button or collider, so the press stops
    // there and does not reach what lies beneath. An unset blocksPointer follows the ui flag.
    const bool blocks = o->sprite && o->sprite->desc.blocksPointer.value_or(o->ui);
    // A disabled button still takes the pointer, and release() answers the tap as ignored; a
    // disabled collider lets it through.
    const bool takes = o->button || (o->collider && o->collider->enabled) || blocks;
    if (!takes || !world_.activeInHierarchy(h)) return;
    if (!world_.hitRect(h).contains(p.x, p.y)) return;
    // Compared left to right: layer, then draw order, then scene order. (1, 5, 2) beats (1, 4, 9).
    std::tuple<int, int, std::uint64_t> key{drawLayer(*o), drawOrder(*o), o->sceneOrder};
    if (!best.valid() || key > bestKey) {
      best = h;
      bestKey = key;
    }
  });
  return best;
}

void Engine::press(float sx, float sy) {
  pointerDown_ = true;
  pointerX_ = sx;
  pointerY_ = sy;
  pressFrame_ = clock_.frame;
  pressWorld_ = screenToWorld(sx, sy);
  const SceneObject hit = hitTest(pressWorld_);
  answers_->touched();
  // Remembered until the finger lifts, so that a tap on a disabled button is not answered a second
  // time.
  pressAnswered_ = answers_->press(pressWorld_, hit);
  const Object* o = world_.get(hit);
  pressedButton_ = (o && o->button) ? hit : SceneObject{};
  pressedObject_ = (o && o->collider && o->collider->enabled) ? hit : SceneObject{};
  if (!pressedObject_.valid()) return;
  // Indexed and looked up afresh each turn, since onPress() may destroy the object or attach
  // another behaviour to it.
  for (std::size_t i = 0;; ++i) {
    Object* po = world_.get(pressedObject_);
    if (!po || i >= po->behaviours.size()) break;
    Behaviour* b = po->behaviours[i].get();
    if (b->started_ && !b->removed_) b->onPress();
  }
}

void Engine::release(float sx, float sy) {
  pointerDown_ = false;
  pointerX_ = sx;
  pointerY_ = sy;
  // Copied and cleared before any step runs, so code called from here finds no press still under
  // way.
  const SceneObject button = pressedButton_;
  const SceneObject object = pressedObject_;
  pressedButton_ = SceneObject{};
  pressedObject_ = SceneObject{};
  if (const Object* o = world_.get(button); o && world_.activeInHierarchy(button)) {
    // A tap counts when the finger comes up over the button, or close to where it went down: buttons
    // that are still sliding in take taps too.
    const Vec3 p = screenToWorld(sx, sy);
    const Vec3 moved = p - pressWorld_;
    // A finger that moved by (0.3, 0.4) went 0.5 units, under the limit of 0.6, so the tap counts
    // even if the button has slid from under it.
    const bool stayed = std::hypot(moved.x, moved.y) < kTapSlop;
    if (stayed || (world_.hitRect(button).contains(p.x, p.y) && hitTest(p) == button)) {
      if (o->button->enabled) {
        trace_.emit("tap", o->name);
        // Copied because the step may remove the button that holds it.
        const ButtonDesc desc = o->button->desc;
        const SceneObject target = desc.target.empty() ? controller_ : world_.findAny(desc.target);
        callStep(target, desc.step, desc.arg);
      } else {
        trace_.emit("tap", o->name, std::string("ignored"));
        if (!pressAnswered_) answers_->ignoredTap(button);
      }
    }
  }
  // Runs after the button's step and wherever the finger came up. If that step removed the object,
  // the lookup ends the loop.
  for (std::size_t i = 0;; ++i) {
    Object* po = world_.get(object);
    if (!po || i >= po->behaviours.size()) break;
    Behaviour* b = po->behaviours[i].get();
    if (b->started_ && !b->removed_) b->onRelease();
  }
}

// Every behaviour with the step gets it, started or not. When none has it a fault is raised, but
// only if the target is alive, so a late call to an object that is gone passes quietly.
void Engine::callStep(SceneObject target, const std::string& step, std::optional<int> arg) {
  bool reached = false;
  const Object* t = world_.get(target);
  const std::string name = t ? t->name : std::string();
  for (std::size_t i = 0;; ++i) {
    Object* o = world_.get(target);
    if (!o || i >= o->behaviours.size()) break;
    Behaviour* b = o->behaviours[i].get();
    if (b->removed_ || !b->hasStep(step)) continue;
    reached = true;
    trace_.emit("step", o->name, step);
    b->callStep(step, arg);
  }
  if (!reached && world_.alive(target))
    fault("no behaviour on \"" + name + "\" has the step \"" + step + "\"");
}

// Unlike callStep, a missing step raises no fault here.
void Engine::callStepOn(Behaviour& b, const std::string& step, std::optional<int> arg) {
  if (b.removed_ || !b.hasStep(step)) return;
  if (const Object* o = world_.get(b.self_)) trace_.emit("step", o->name, step);
  b.callStep(step, arg);
}

// An unknown type is a fault, while a missing object just yields null. The new behaviour has no
// settings and its start() waits for the next startPending. The returned pointer is good only
// until the behaviour is detached or its object removed.
Behaviour* Engine::attach(SceneObject obj, const std::string& typeName) {
  Object* o = world_.get(obj);
  const BehaviourType* type = registry_.find(typeName);
  if (!type) fault("attach: no behaviour type \"" + typeName + "\"");
  if (!o || !type) return nullptr;
  std::unique_ptr<Behaviour> b = make(*type, BehaviourSettings{}, obj);
  Behaviour* raw = b.get();
  o->behaviours.push_back(std::move(b));
  trace_.emit("attach", o->name, typeName);
  toStart_.emplace_back(obj, raw->id_);
  return raw;
}

// The mark stops further calls at once, but the memory and any sequences last until endOfFrame, so
// a behaviour may detach itself from its own step. A second request does nothing.
void Engine::detachLater(Behaviour* b) {
  if (!b || b->removed_) return;
  b->removed_ = true;
  toDetach_.emplace_back(b->self_, b->id_);
}

// Until endOfFrame the object stays alive and can still be found and pressed.
void Engine::destroyLater(SceneObject obj) {
  if (!world_.alive(obj)) return;
  if (std::find(toDestroy_.begin(), toDestroy_.end(), obj) == toDestroy_.end()) toDestroy_.push_back(obj);
}

bool Engine::behaviourAlive(std::uint64_t id) const {
  if (id == 0) return false;
  bool alive = false;
  world_.forEachLive([&](SceneObject h) {
    for (const auto& b : world_.get(h)->behaviours) {
      // A behaviour marked for detaching counts as gone, although its memory is still there.
      if (b->id_ == id) alive = !b->removed_;
    }
  });
  return alive;
}

SceneObject Engine::controllerObject() const {
  return controller_;
}

void Engine::endOfFrame() {
  auto runDestroys = [this] {
    std::vector<SceneObject> batch;
    // Swapped out first, so a destroy requested during the batch waits for the next run. An object
    // that already went with its parent fails the lookup below.
    batch.swap(toDestroy_);
    for (SceneObject h : batch) {
      if (const Object* o = world_.get(h)) {
        trace_.emit("destroy", o->name);
        removeNow(h);
      }
    }
  };
  runDestroys();
  std::vector<std::pair<SceneObject, std::uint64_t>> detaches;
  detaches.swap(toDetach_);
  for (const auto& [obj, detachedId] : detaches) {
    const std::uint64_t id = detachedId;
    Object* o = world_.get(obj);
    if (!o) continue;
    // Found by id because positions shift as others are erased. Detaches on objects destroyed just
    // above have been skipped.
    auto it =
        std::find_if(o->behaviours.begin(), o->behaviours.end(), [id = id](auto& b) { return b->id_ == id; });
    if (it == o->behaviours.end()) continue;
    trace_.emit("detach", o->name, (*it)->type_);
    runner_.clearOwner(id);
    o->behaviours.erase(it);
  }
  if (pendingLoad_ >= 0) {
    const int index = pendingLoad_;
    // Cleared before the load, so that a requestLoad made by an awake() of the new scene is kept
    // for the end of the next frame.
    pendingLoad_ = -1;
    std::string error;
    if (!loadNow(index, &error) && onLoadError) onLoadError(error);
    // Catches objects that the new scene's awake() calls asked to destroy; they are gone before
    // the scene runs a frame.
    runDestroys();
  }
}

void Engine::playSound(SceneObject obj) {
  const Object* o = world_.get(obj);
  if (!o || !o->sound) return;
  trace_.emit("sound.play", o->name);
  services_.audio->play(sourceKey(obj), *o->sound);
}

void Engine::stopSound(SceneObject obj) {
  const Object* o = world_.get(obj);
  if (!o || !o->sound) return;
  trace_.emit("sound.stop", o->name);
  services_.audio->stop(sourceKey(obj));
}

void Engine::playEffect(const std::string& clip, float volume) {
  // One voice of its own, apart from every object's.
  constexpr std::uint64_t kEffectVoice = std::uint64_t{1} << 62;
  // sourceKey would yield this number only for index 0 with generation 2^30.
  services_.audio->play(kEffectVoice, SoundDesc{.clip = clip, .volume = volume});
}

void Engine::playParticles(SceneObject obj) {
  Object* o = world_.get(obj);
  if (!o || !o->emitter) return;
  trace_.emit("particles.play", o->name);
  Emitter& e = *o->emitter;
  e.playing = true;
  e.playedFor = 0.0;
  // The burst is put down as debt, and the next update pays it out: a burst of 20 at rate 30 and
  // 60 fps makes 20.5, so 20 particles appear and 0.5 carries over. Playing again restarts the
  // time but leaves particles already out.
  e.spawnDebt = static_cast<double>(e.desc.burst);
}

void Engine::stopParticles(SceneObject obj) {
  Object* o = world_.get(obj);
  if (!o || !o->emitter) return;
  trace_.emit("particles.stop", o->name);
  // Only the supply stops; particles already out live to their end.
  o->emitter->playing = false;
  o->emitter->spawnDebt = 0.0;
}

void Engine::updateParticles() {
  const float dt = static_cast<float>(clock_.dt());
  auto uni = [this](float lo, float hi) {
    const float u = static_cast<float>(particleRng_() >> 8) * (1.0f / 16777216.0f);
    return lo + (hi - lo) * u;
  };
  // Storage order: as repeatable as scene order, and nothing to sort every frame.
  world_.forEachLive([&](SceneObject h) {
    Object* o = world_.get(h);
    if (!o->emitter) return;
    Emitter& e = *o->emitter;
    // Runs for stopped and inactive emitters too, so what is in the air finishes its flight. Speed
    // changes before position, so gravity acts within the same frame.
    for (Particle& p : e.particles) {
      p.age += dt;
      p.vy += e.desc.gravity * dt;
      p.x += p.vx * dt;
      p.y += p.vy * dt;
      p.rot += p.spin * dt;
    }
    std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.life; });
    if (!e.playing || !world_.activeInHierarchy(h)) return;
    e.playedFor += dt;
    e.spawnDebt += static_cast<double>(e.desc.rate) * dt;
    const Vec3 at = world_.worldPosition(h);
    // Fractions carry over: rate 30 at 60 fps adds 0.5 a frame, one particle every second frame.
    // At 4000 live particles spawning waits and the debt keeps growing.
    while (e.spawnDebt >= 1.0 && e.particles.size() < 4000) {
      e.spawnDebt -= 1.0;
      // The order of the draws below is part of what a seed repeats; adding or moving one changes
      // every later particle.
      Particle p;
      p.x = at.x + uni(-0.5f, 0.5f) * e.desc.areaWidth;
      p.y = at.y + uni(-0.5f, 0.5f) * e.desc.areaHeight;
      // Spread is the full width in degrees: angle 90 with spread 40 gives 70 to 110.
      const float angle = (e.desc.angle + uni(-0.5f, 0.5f) * e.desc.spread) * 3.14159265f / 180.0f;
      const float speed = uni(e.desc.speedMin, e.desc.speedMax);
      p.vx = std::cos(angle) * speed;
      p.vy = std::sin(angle) * speed;
      p.life = uni(e.desc.lifetimeMin, e.desc.lifetimeMax);
      p.spin = uni(e.desc.spinMin, e.desc.spinMax);
      p.rot = uni(0.0f, 360.0f);
      // The last colour is not used as a start when there are several: four colours pick from 0 to
      // 2, a single one gives 0. The list must hold at least one colour.
      const std::size_t starts = e.desc.colors.size() > 1 ? e.desc.colors.size() - 1 : 1;
      const std::size_t pick =
          std::min(starts - 1, static_cast<std::size_t>(uni(0.0f, static_cast<float>(starts))));
      p.color = e.desc.colors[pick];
      e.particles.push_back(p);
    }
    // Checked after spawning, so the frame that reaches the duration still emits. Debt left over
    // is dropped.
    if (!e.desc.loop && e.playedFor >= e.desc.duration) {
      e.playing = false;
      e.spawnDebt = 0.0;
    }
  });
}

}  // namespace loaf
