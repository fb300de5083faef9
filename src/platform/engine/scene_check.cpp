#include "platform/engine/scene_check.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/engine/engine.hpp"

namespace loaf {
namespace {

const Behaviour* builtBehaviour(const Engine& engine, const std::string& object, const std::string& type) {
  const Object* o = engine.world().get(engine.world().findAny(object));
  if (!o) return nullptr;
  for (const auto& b : o->behaviours) {
    if (b->type() == type) return b.get();
  }
  return nullptr;
}

// Some behaviour of the object offers the step.
bool offersStep(const Object* o, const std::string& step) {
  return o && std::any_of(o->behaviours.begin(), o->behaviours.end(),
                          [&](const auto& b) { return b->hasStep(step); });
}

// The names and tags a file's objects carry, for what its behaviours need.
class Holds {
 public:
  explicit Holds(const SceneDesc& desc) {
    for (const ObjectDesc& o : desc.objects) {
      names_.insert(o.name);
      tags_.insert(o.tags.begin(), o.tags.end());
    }
  }
  // A fault for each name and tag that a behaviour of `type` needs and the file does not hold.
  void check(const SceneDesc& desc, const std::string& type, const std::vector<std::string>& needNames,
             const std::vector<std::string>& needTags, std::vector<std::string>& faults) const {
    for (const std::string& need : needNames) {
      if (!names_.count(need))
        faults.push_back(desc.file + ": " + type + " needs an object named \"" + need + "\"");
    }
    for (const std::string& need : needTags) {
      if (!tags_.count(need))
        faults.push_back(desc.file + ": " + type + " needs objects tagged \"" + need + "\"");
    }
  }

 private:
  std::set<std::string> names_;
  std::set<std::string> tags_;
};

// Every art and sound file the objects name is there.
void checkFiles(const BehaviourRegistry& registry, const std::string& assetsDir, const SceneDesc& desc,
                std::vector<std::string>& faults) {
  namespace fs = std::filesystem;
  auto fault = [&](const std::string& m) { faults.push_back(m); };
  auto exists = [&](const std::string& folder, const std::string& file) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(assetsDir) / folder / file, ec);
  };
  for (const ObjectDesc& o : desc.objects) {
    if (o.sprite) {
      if (!o.sprite->art.empty() && !exists("art", o.sprite->art)) {
        fault(desc.file + ": " + o.jsonPath + "/sprite/art: no art file \"" + o.sprite->art + "\"");
      }
      for (const auto& [frame, art] : o.sprite->frames) {
        if (!exists("art", art))
          fault(desc.file + ": " + o.jsonPath + "/sprite/frames/" + frame + ": no art file \"" + art + "\"");
      }
    }
    if (o.sound && !exists("sound", o.sound->clip)) {
      fault(desc.file + ": " + o.jsonPath + "/sound/clip: no sound file \"" + o.sound->clip + "\"");
    }
    // Files a placed behaviour names (a toy's sound), and what a face needs of its sprite.
    for (const BehaviourDesc& b : o.behaviours) {
      const BehaviourType* type = registry.find(b.type);
      for (const FieldSpec& f : type ? type->fields : std::vector<FieldSpec>{}) {
        if (f.folder.empty() || !b.settings.contains(f.name) || !b.settings[f.name].is_string()) continue;
        const std::string file = b.settings[f.name].get<std::string>();
        if (!exists(f.folder, file))
          fault(desc.file + ": " + b.jsonPath + "/" + f.name + ": no " + f.folder + " file \"" + file + "\"");
      }
      if (b.type != "Face") continue;
      if (!o.sprite) {
        fault(desc.file + ": " + b.jsonPath + ": a Face needs a sprite on its object");
      } else if (b.settings.contains("blink") && b.settings["blink"].is_string()) {
        const std::string frame = b.settings["blink"].get<std::string>();
        bool found = false;
        for (const auto& [name, art] : o.sprite->frames) found = found || name == frame;
        if (!found)
          fault(desc.file + ": " + b.jsonPath + "/blink: the sprite has no frame \"" + frame + "\"");
      } else if (!b.settings.contains("eyes")) {
        fault(desc.file + ": " + b.jsonPath + ": a Face needs \"eyes\" or a \"blink\" frame");
      }
    }
    if (o.particles && !exists("art", o.particles->sprite)) {
      fault(desc.file + ": " + o.jsonPath + "/particles/sprite: no art file \"" + o.particles->sprite + "\"");
    }
  }
}

// What is wrong with one declared panel, each message naming the file.
std::vector<std::string> checkPanel(const BehaviourRegistry& registry, const std::string& assetsDir,
                                    const std::string& name) {
  std::vector<std::string> faults;
  auto fault = [&](const std::string& m) { faults.push_back(m); };
  EngineConfig config;
  config.assetsDir = assetsDir;
  SceneDesc desc;
  try {
    desc = parseSceneFile(assetsDir + "/panels/" + name + ".json");
  } catch (const SceneFileError& e) {
    fault(e.what());
    return faults;
  }
  checkFiles(registry, assetsDir, desc, faults);
  // Added to an empty world of its own, as the game adds it to a scene.
  Engine engine(config, registry, EngineServices{});
  engine.onFault = [&](const std::string& m) { fault(desc.file + ": " + m); };
  std::string error;
  if (!engine.spawn(name, &error).valid()) {
    fault(error);
    return faults;
  }
  const Holds holds(desc);
  for (const ObjectDesc& o : desc.objects) {
    for (const BehaviourDesc& b : o.behaviours) {
      if (const BehaviourType* bt = registry.find(b.type))
        holds.check(desc, b.type, bt->needsNames, bt->needsTags, faults);
    }
    if (!o.button) continue;
    // A panel goes into any scene: its buttons name what they call.
    if (o.button->target.empty()) {
      fault(desc.file + ": " + o.jsonPath + "/button/target: a panel's button names its target");
      continue;
    }
    if (!offersStep(engine.world().get(engine.world().findAny(o.button->target)), o.button->step)) {
      fault(desc.file + ": " + o.jsonPath + "/button/step: \"" + o.button->step + "\" is not a step of \"" +
            o.button->target + "\"");
    }
  }
  return faults;
}

}  // namespace

std::vector<std::string> checkPanels(const BehaviourRegistry& registry, const std::string& assetsDir) {
  std::vector<std::string> faults;
  for (const auto& [name, behaviour] : registry.panels()) {
    for (std::string& m : checkPanel(registry, assetsDir, name)) faults.push_back(std::move(m));
  }
  return faults;
}

std::vector<std::string> checkSceneAndPanels(const BehaviourRegistry& registry, const std::string& assetsDir,
                                             int index, const SceneDesc& desc) {
  std::vector<std::string> faults = checkSceneDesc(registry, assetsDir, index, desc);
  for (std::string& m : checkPanels(registry, assetsDir)) faults.push_back(std::move(m));
  return faults;
}

std::vector<std::string> checkSceneDesc(const BehaviourRegistry& registry, const std::string& assetsDir,
                                        int index, const SceneDesc& desc) {
  std::vector<std::string> faults;
  auto fault = [&](const std::string& m) { faults.push_back(m); };
  auto checkFiles = [&] { loaf::checkFiles(registry, assetsDir, desc, faults); };
  const SceneEntry* entry = registry.scenes.at(index);
  if (!entry) {
    fault(desc.file + ": there is no scene " + std::to_string(index) + " in the scene table");
    return faults;
  }
  const std::string controller(entry->controller);
  // A scene whose controller this build does not have yet can only be a stand-in: its files are checked.
  if (!registry.find(controller)) {
    checkFiles();
    return faults;
  }
  checkFiles();
  // Built into a world of its own, so the steps the scene's behaviours offer can be looked at.
  EngineConfig config;
  config.assetsDir = assetsDir;
  Engine engine(config, registry, EngineServices{});
  engine.onFault = [&](const std::string& m) { fault(desc.file + ": " + m); };
  std::string error;
  if (!engine.loadDesc(index, desc, &error)) {
    fault(error);
    return faults;
  }

  // Exactly one controller, the one the scene table names, on the object named after it.
  int controllers = 0;
  const Holds holds(desc);
  for (const ObjectDesc& o : desc.objects) {
    for (const BehaviourDesc& b : o.behaviours) {
      const BehaviourType* bt = registry.find(b.type);
      if (bt && bt->controller) {
        ++controllers;
        if (b.type != controller)
          fault(desc.file + ": " + b.jsonPath + ": the controller here is " + controller + ", not " + b.type);
        if (o.name != controllerObjectName(index)) {
          fault(desc.file + ": " + o.jsonPath + ": the controller sits on \"" + controllerObjectName(index) +
                "\", not \"" + o.name + "\"");
        }
      }
      std::vector<std::string> needNames = bt ? bt->needsNames : std::vector<std::string>{};
      std::vector<std::string> needTags = bt ? bt->needsTags : std::vector<std::string>{};
      // What this behaviour needs as the scene built it (a controller with wheel helpers needs wheels).
      if (const Behaviour* live = builtBehaviour(engine, o.name, b.type)) live->addNeeds(needNames, needTags);
      holds.check(desc, b.type, needNames, needTags, faults);
    }
  }
  if (controllers != 1)
    fault(desc.file + ": holds " + std::to_string(controllers) + " controllers; it must hold one");

  // The controller's carrying: a drop needs its zone, and lands on a step the controller has.
  if (const BehaviourType* type = registry.find(controller)) {
    const Carrying& carry = type->carry;
    const bool something = !carry.step.empty() || !carry.indicator.empty() || !carry.press.empty() ||
                           !carry.drop.empty() || !carry.release.empty() || !carry.orderByName.empty();
    if (!carry.declared() && something)
      fault(desc.file + ": " + controller + " declares carrying without its zone");
    if (carry.declared()) {
      if (!offersStep(engine.world().get(engine.controllerObject()), carry.step))
        fault(desc.file + ": " + controller + " carries to \"" + carry.zone + "\" but has no step \"" +
              carry.step + "\" for the drop");
    }
  }

  // Every button reaches a step that exists on its target.
  for (std::size_t i = 0; i < desc.objects.size(); ++i) {
    const ObjectDesc& o = desc.objects[i];
    if (!o.button) continue;
    const SceneObject target =
        o.button->target.empty() ? engine.controllerObject() : engine.world().findAny(o.button->target);
    if (!offersStep(engine.world().get(target), o.button->step)) {
      fault(desc.file + ": " + o.jsonPath + "/button/step: \"" + o.button->step + "\" is not a step of " +
            (o.button->target.empty() ? std::string("the controller") : "\"" + o.button->target + "\""));
    }
  }
  return faults;
}

std::vector<SceneFault> checkScenes(const std::string& assetsDir, const GameRegistration& game) {
  std::vector<SceneFault> faults;
  BehaviourRegistry registry;
  if (game) game(registry);
  const SceneTable& table = registry.scenes;

  // The table, the registry and each other: every scene's controller is a registered controller or
  // not built yet, every registered controller has its scene, and every route leads to a scene.
  for (const auto& [name, type] : registry.all()) {
    if (!type.controller) continue;
    int uses = 0;
    for (const SceneEntry& entry : table.rows()) uses += entry.controller == name;
    if (uses != 1) {
      faults.push_back({-1, "scene table: the controller " + name + " is registered but " +
                                (uses == 0 ? std::string("no scene uses it") : "several scenes use it")});
    }
  }
  for (const SceneEntry& entry : table.rows()) {
    const BehaviourType* type = registry.find(entry.controller);
    if (type && !type->controller) {
      faults.push_back({entry.index, "scene " + std::to_string(entry.index) + ": " +
                                         std::string(entry.controller) +
                                         " is registered as a placed behaviour, not as a controller"});
    }
    std::vector<int> leads{entry.next};
    leads.insert(leads.end(), entry.routes.begin(), entry.routes.end());
    for (int to : leads) {
      if (to < -1 || to >= table.count()) {
        faults.push_back({entry.index, "scene table: scene " + std::to_string(entry.index) +
                                           " leads to scene " + std::to_string(to) +
                                           ", which does not exist"});
      }
    }
  }
  // The panels code adds at run time, before anyone needs one.
  for (const auto& [name, behaviour] : registry.panels()) {
    for (const std::string& m : checkPanel(registry, assetsDir, name))
      faults.push_back({-1, "panel " + name + ": " + m});
  }
  for (const SceneEntry& entry : table.rows()) {
    const int index = entry.index;
    const std::string controller(entry.controller);
    auto fault = [&](const std::string& m) {
      faults.push_back({index, "scene " + std::to_string(index) + ": " + m});
    };
    if (!registry.find(controller)) {
      faults.push_back(
          {index, "scene " + std::to_string(index) + ": not built yet (no controller " + controller + ")",
           true});
      continue;
    }
    EngineConfig config;
    config.assetsDir = assetsDir;
    const std::string path = Engine(config, registry, EngineServices{}).scenePath(index);
    SceneDesc desc;
    try {
      desc = parseSceneFile(path);
    } catch (const SceneFileError& e) {
      fault(e.what());
      continue;
    }
    for (const std::string& m : checkSceneDesc(registry, assetsDir, index, desc)) fault(m);
  }
  return faults;
}

}  // namespace loaf
