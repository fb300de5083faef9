// The behaviour types the game offers to scene files and to `attach`, with what each needs from a scene:
// its settings (object fields bound by name, strings, numbers) and the object names and tags it uses.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/behaviour.hpp"
#include "platform/engine/scene_object.hpp"

namespace loaf {

struct FieldSpec {
  enum class Kind { object, string, number, integer };
  std::string name;
  Kind kind = Kind::string;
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
};

class BehaviourRegistry {
 public:
  void add(BehaviourType type) { types_[type.name] = std::move(type); }
  template <class T>
  void add(std::string name, std::vector<FieldSpec> fields = {}, std::vector<std::string> needsNames = {},
           std::vector<std::string> needsTags = {}, bool controller = false) {
    add(BehaviourType{name,
                      [](const BehaviourSettings& s) -> std::unique_ptr<Behaviour> {
                        if constexpr (std::is_constructible_v<T, const BehaviourSettings&>) {
                          return std::make_unique<T>(s);
                        } else {
                          (void)s;
                          return std::make_unique<T>();
                        }
                      },
                      std::move(fields), std::move(needsNames), std::move(needsTags), controller});
  }
  const BehaviourType* find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, BehaviourType>& all() const { return types_; }

 private:
  std::map<std::string, BehaviourType> types_;
};

}  // namespace loaf
