// The behaviour types the game offers to scene files and to `attach`, with what each needs from a scene:
// its settings (object fields bound by name, strings, numbers) and the object names and tags it uses.
//
// Each behaviour class declares that once, beside itself, as a static `needs`:
//
//   static inline const Needs needs{.names = {"truck", "tyre1"}, .uses = {&Drag::needs}};
//
// The registry merges it with what the class's base declares (`baseNeeds()`) and with the needs of the
// behaviours it attaches (`uses`). A controller whose scene carries things declares its carrying there too
// (`.carry = {.zone = "rect1", .step = "placeStack", ...}`): the zone and the indicator are then names the
// scene must hold. The scene check holds every scene file against the merged needs, and a
// name that code looks up without declaring it is a fault the first time the line runs.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/backend.hpp"
#include "platform/engine/behaviour.hpp"
#include "platform/engine/scene_file.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/scene_table.hpp"
#include "platform/services/ad_service.hpp"

namespace loaf {

class Stage;

struct FieldSpec {
  // point: [x, y]; points: 1 to 16 of them; color: [r, g, b] or [r, g, b, a], parts 0..1.
  enum class Kind { object, string, number, integer, point, points, color };
  std::string name;
  Kind kind = Kind::string;
  std::vector<std::string> choices{};  // a string that must be one of these
  double min = -1e9;                   // numbers, and each part of a point
  double max = 1e9;
  std::string folder{};  // a string naming a file in assets/FOLDER ("sound", "art"): the scene check looks
};
using Field = FieldSpec::Kind;

// One thing carrying does to the carried object at a press, a drop or a release away from the zone.
struct CarryAct {
  enum class Kind { order, pauseTweens, resumeTweens, unitScale, showIndicator, hideIndicator, orderByName };
  Kind kind = Kind::order;
  int order = 0;  // the draw order `order` gives
};
namespace carry {
constexpr CarryAct order(int n) {
  return {CarryAct::Kind::order, n};
}
inline constexpr CarryAct pause{CarryAct::Kind::pauseTweens};    // its tweens (the pulse) stand still
inline constexpr CarryAct resume{CarryAct::Kind::resumeTweens};  // and go on
inline constexpr CarryAct unitScale{CarryAct::Kind::unitScale};  // its scale back to 1, 1, 0
inline constexpr CarryAct show{CarryAct::Kind::showIndicator};
inline constexpr CarryAct hide{CarryAct::Kind::hideIndicator};
inline constexpr CarryAct orderByName{CarryAct::Kind::orderByName};  // the draw order listed for its name
}  // namespace carry

// What carrying is in a scene, declared by its controller: the object whose drawn rectangle a carried
// object drops in, the controller's step the drop calls, the indicator shown while an object is held, and
// what a press, the drop and a release away from the zone do to the carried object. Without a zone the
// scene carries nothing.
struct Carrying {
  std::string zone{};
  std::string step{};
  std::string indicator{};
  std::vector<CarryAct> press{};
  std::vector<CarryAct> drop{};
  std::vector<CarryAct> release{};
  std::vector<std::pair<std::string, int>> orderByName{};

  bool declared() const { return !zone.empty(); }
};

// The objects the game gives a part on the screen, by name: what the assist mode, autoplay and the screen
// marks look for, so that none of them knows a name of the game. (The drop zone is each scene's own, in
// its controller's carrying.)
struct ScreenRoles {
  std::vector<std::string> hints{};   // pointers that mark the control beside them
  std::string next{};                 // the stage scenes' next button
  std::vector<std::string> closes{};  // close a panel that covers the scene, in the order to try them
  std::string replay{};               // the end scene's replay
};

struct Needs {
  std::vector<FieldSpec> fields{};      // settings the scene file gives
  std::vector<std::string> names{};     // objects every scene with this behaviour must hold
  std::vector<std::string> tags{};      // tags it looks up
  std::vector<std::string> optional{};  // names it may use, only when the scene binds a step that does
  std::vector<std::string> optionalTags{};
  std::vector<const Needs*> uses{};  // the needs of the behaviours it attaches
  Carrying carry{};                  // a controller's: what carrying is in its scene
};

// What the game keeps for the whole run; the game derives its own record from it.
struct GameStateBase {
  virtual ~GameStateBase() = default;
};

// A placed behaviour's settings after loading: object fields are resolved to handles.
class BehaviourSettings {
 public:
  SceneObject object(const std::string& name) const;
  std::string str(const std::string& name, const std::string& fallback = {}) const;
  double number(const std::string& name, double fallback = 0.0) const;
  int integer(const std::string& name, int fallback = 0) const;

  std::map<std::string, SceneObject, std::less<>> objects;
  nlohmann::json values = nlohmann::json::object();
};

struct BehaviourType {
  std::string name;
  std::function<std::unique_ptr<Behaviour>(const BehaviourSettings&)> make;
  std::vector<FieldSpec> fields;
  std::vector<std::string> needsNames;  // objects the behaviour finds by name
  std::vector<std::string> needsTags;   // tags it looks up
  bool controller = false;              // a scene controller: exactly one per scene
  const Needs* own = nullptr;           // the class's own declaration, to match `uses` against
  std::type_index cls = typeid(void);
  std::set<std::string, std::less<>> declaredNames;  // everything it may look up, optional names too
  std::set<std::string, std::less<>> declaredTags;
  std::set<const Needs*> attaches;  // whose needs it declared it uses
  Carrying carry;                   // a controller's carrying, from its own declaration

  bool declaresName(std::string_view n) const { return declaredNames.count(n) > 0; }
  bool declaresTag(std::string_view t) const { return declaredTags.count(t) > 0; }
};

namespace detail {

template <class T>
concept HasNeeds = requires {
  T::needs;
};
template <class T>
concept HasBaseNeeds = requires {
  T::baseNeeds();
};

inline void merge(BehaviourType& t, const Needs& n, bool required) {
  for (const FieldSpec& f : n.fields) {
    bool have = false;
    for (const FieldSpec& g : t.fields) have = have || g.name == f.name;
    if (!have) t.fields.push_back(f);
  }
  for (const std::string& name : n.names) {
    t.declaredNames.insert(name);
    if (required && std::find(t.needsNames.begin(), t.needsNames.end(), name) == t.needsNames.end())
      t.needsNames.push_back(name);
  }
  for (const std::string& tag : n.tags) {
    t.declaredTags.insert(tag);
    if (required && std::find(t.needsTags.begin(), t.needsTags.end(), tag) == t.needsTags.end())
      t.needsTags.push_back(tag);
  }
  for (const std::string& name : n.optional) t.declaredNames.insert(name);
  for (const std::string& tag : n.optionalTags) t.declaredTags.insert(tag);
  for (const Needs* u : n.uses) {
    if (!u || !t.attaches.insert(u).second) continue;
    merge(t, *u, required);
  }
}

// A controller's carrying: its zone and indicator are names the scene must hold.
inline void carries(BehaviourType& t, const Carrying& carry) {
  t.carry = carry;
  for (const std::string& name : {carry.zone, carry.indicator}) {
    if (name.empty()) continue;
    t.declaredNames.insert(name);
    if (std::find(t.needsNames.begin(), t.needsNames.end(), name) == t.needsNames.end())
      t.needsNames.push_back(name);
  }
}

}  // namespace detail

class BehaviourRegistry {
 public:
  // Knows from the start what the engine itself places: the toys, "not yet" and faces that answer a touch.
  BehaviourRegistry();

  void add(BehaviourType type) { types_[type.name] = std::move(type); }

  // A scene controller: exactly one per scene, on the object the scene table names.
  template <class T>
  void controller(std::string name) {
    add(typeOf<T>(std::move(name), true));
  }
  // A behaviour that scene files place or code attaches.
  template <class T>
  void behaviour(std::string name) {
    add(typeOf<T>(std::move(name), false));
  }

  // For tests: a controller of class T that also declares `needs` (a stand-in that carries as a scene's
  // controller does, say).
  template <class T>
  void controller(std::string name, const Needs& needs) {
    BehaviourType t = typeOf<T>(std::move(name), true);
    detail::merge(t, needs, true);
    if (needs.carry.declared()) detail::carries(t, needs.carry);
    add(std::move(t));
  }

  // Older form for tests: the needs given here instead of beside the class.
  template <class T>
  void add(std::string name, std::vector<FieldSpec> fields = {}, std::vector<std::string> needsNames = {},
           std::vector<std::string> needsTags = {}, bool controller = false) {
    BehaviourType t = typeOf<T>(std::move(name), controller);
    detail::merge(
        t, Needs{.fields = std::move(fields), .names = std::move(needsNames), .tags = std::move(needsTags)},
        true);
    add(std::move(t));
  }

  const BehaviourType* find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, BehaviourType, std::less<>>& all() const { return types_; }
  const BehaviourType* findClass(std::type_index cls) const {
    for (const auto& [name, type] : types_) {
      if (type.cls == cls) return &type;
    }
    return nullptr;
  }

  // The game's scenes: their count, controllers and routes, the chapters' hub and the end scene.
  SceneTable scenes;
  // What the game's objects are to the screen.
  ScreenRoles roles;

  // The game's record of what outlives a scene; each engine makes its own.
  template <class T>
  void gameState() {
    makeState = [] { return std::unique_ptr<GameStateBase>(std::make_unique<T>()); };
  }
  std::function<std::unique_ptr<GameStateBase>()> makeState;

  // A panel (assets/panels/NAME.json) that code adds to the scene being shown, with the behaviour type
  // that must sit on one of its objects (empty: none). Adding a panel not declared here is a fault, and
  // the scene check reads every declared one before anyone needs it.
  void panel(std::string name, std::string behaviour = {}) {
    panels_[std::move(name)] = std::move(behaviour);
  }
  const std::map<std::string, std::string, std::less<>>& panels() const { return panels_; }

  // The game's checks of a scene file, run on every load from a file before the old scene goes; each
  // message names the file and the problem.
  std::function<std::vector<std::string>(const BehaviourRegistry&, const std::string& assetsDir, int index,
                                         const SceneDesc& desc)>
      sceneCheck;

  // The game's look at every frame before its pointer events are handled: it may apply what the
  // preferences say and rewrite the events (help for hands that do not aim well yet).
  std::function<void(Stage& stage, std::vector<PointerEvent>& events)> everyFrame;

  // The scenes that may be loaded after scene `index`, as far as the game can tell from where it stands:
  // the platform gets their drawings ready while this one plays.
  std::function<std::vector<int>(Stage& stage, int index)> scenesAfter;
  // The full-screen ad scene `index` may bring up (the service's Cover::nothing for most): drawn ahead
  // while the scene is shown or may come next.
  std::function<AdService::Cover(int index)> fullScreenAdOf;

 private:
  template <class T>
  static BehaviourType typeOf(std::string name, bool controller) {
    BehaviourType t;
    t.name = std::move(name);
    t.controller = controller;
    t.cls = typeid(T);
    t.make = [](const BehaviourSettings& s) -> std::unique_ptr<Behaviour> {
      if constexpr (std::is_constructible_v<T, const BehaviourSettings&>) {
        return std::make_unique<T>(s);
      } else {
        (void)s;
        return std::make_unique<T>();
      }
    };
    if constexpr (detail::HasBaseNeeds<T>) detail::merge(t, T::baseNeeds(), true);
    if constexpr (detail::HasNeeds<T>) {
      t.own = &T::needs;
      detail::merge(t, T::needs, true);
      detail::carries(t, T::needs.carry);
    }
    return t;
  }

  std::map<std::string, BehaviourType, std::less<>> types_;
  std::map<std::string, std::string, std::less<>> panels_;
};

// What main hands the platform: a function that registers the game's behaviour types.
using GameRegistration = std::function<void(BehaviourRegistry&)>;

}  // namespace loaf
