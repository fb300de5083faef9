#include "platform/engine/behaviour.hpp"

#include "platform/engine/registry.hpp"
#include "platform/stage.hpp"

namespace loaf {

bool Behaviour::callStep(std::string_view name, std::optional<int> arg) {
  auto it = steps_.find(name);
  if (it == steps_.end()) return false;
  auto fn = it->second;  // the step may register or replace steps; keep our own copy
  fn(arg);
  return true;
}

std::vector<std::string> Behaviour::stepNames() const {
  std::vector<std::string> out;
  for (const auto& [name, fn] : steps_) out.push_back(name);
  return out;
}

void Behaviour::startSequence(Sequence seq) {
  stage_->startSequence(*this, std::move(seq));
}

void Behaviour::startSequence(std::string_view routineName) {
  auto it = routines_.find(routineName);
  if (it == routines_.end()) return;
  stage_->startSequence(*this, it->second(), std::string(routineName));
}

void Behaviour::stopSequence(std::string_view name) {
  stage_->stopSequence(*this, name);
}

void Behaviour::callLater(std::string_view stepName, double seconds) {
  stage_->callLater(*this, stepName, seconds);
}

SceneObject BehaviourSettings::object(const std::string& name) const {
  auto it = objects.find(name);
  return it == objects.end() ? SceneObject{} : it->second;
}

std::string BehaviourSettings::str(const std::string& name, const std::string& fallback) const {
  auto it = values.find(name);
  return (it != values.end() && it->is_string()) ? it->get<std::string>() : fallback;
}

double BehaviourSettings::number(const std::string& name, double fallback) const {
  auto it = values.find(name);
  return (it != values.end() && it->is_number()) ? it->get<double>() : fallback;
}

int BehaviourSettings::integer(const std::string& name, int fallback) const {
  auto it = values.find(name);
  return (it != values.end() && it->is_number_integer()) ? it->get<int>() : fallback;
}

}  // namespace loaf
