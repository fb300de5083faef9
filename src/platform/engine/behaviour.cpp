/*
 * Looks up a behaviour's steps and routines by the names its constructor registered, and checks
 * timing requests against those tables before handing them to the stage. The base constructor
 * takes the stage and type from the current birth record, so both are in place before the derived
 * constructor fills the tables. Member pointers are first turned back into their registered names,
 * then follow the same path as names.
 */
#include "platform/engine/behaviour.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/engine/engine.hpp"
#include "platform/engine/registry.hpp"
#include "platform/stage.hpp"

namespace loaf {

// Returned by reference so that the code constructing a behaviour can set and clear it; the whole
// process shares this one slot.
BehaviourBirth*& BehaviourBirth::current() {
  static BehaviourBirth* birth = nullptr;
  return birth;
}

// With no birth record the stage stays null: stage() then aborts, and fault() reports nothing.
Behaviour::Behaviour() {
  if (BehaviourBirth* birth = BehaviourBirth::current()) {
    stage_ = birth->stage;
    type_ = birth->type;
  }
}

Stage& Behaviour::stage() const {
  if (!stage_) {
    std::fputs("loaf: a behaviour made outside any engine used the stage\n", stderr);
    std::abort();
  }
  // The engine marks a behaviour born once its constructor is done.
  if (!self_.valid() && BehaviourBirth::current()) {
    stage_->engine().fault(type_ +
                           ": uses the stage in its constructor; constructors only register steps, "
                           "the scene's work starts in start()");
  }
  return *stage_;
}

// False means only that the name is unknown. A step registered without a parameter ignores `arg`;
// one that takes an int gets 0 when none is given.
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

std::vector<std::string> Behaviour::routineNames() const {
  std::vector<std::string> out;
  for (const auto& [name, fn] : routines_) out.push_back(name);
  return out;
}

std::string Behaviour::who() const {
  std::string out = type_;
  if (stage_ && self_.valid()) out += " on \"" + stage_->nameOf(self_) + "\"";
  return out;
}

void Behaviour::fault(const std::string& what) const {
  if (stage_) stage_->engine().fault(who() + ": " + what);
}

// The first match wins, so a member registered under two names goes by the earlier one.
const std::string* Behaviour::nameOf(const MemberKey& key, const char* use) const {
  for (const auto& [k, name] : memberNames_) {
    if (k == key) return &name;
  }
  fault(std::string(use) + ": the member is not registered as a step or routine in the constructor");
  return nullptr;
}

// Routines share memberNames_, hence the hasStep test. Finding none is an ordinary answer here,
// not a fault.
const std::string* Behaviour::stepNameOf(const MemberKey& key) const {
  for (const auto& [k, name] : memberNames_) {
    if (k == key && hasStep(name)) return &name;
  }
  return nullptr;
}

void Behaviour::startSequence(Sequence seq) {
  stage().startSequence(*this, std::move(seq));
}

void Behaviour::startSequence(std::string_view routineName) {
  auto it = routines_.find(routineName);
  if (it == routines_.end()) {
    fault("startSequence(\"" + std::string(routineName) + "\"): no routine of that name");
    return;
  }
  // Calling the stored function makes a fresh Sequence for each start.
  stage().startSequence(*this, it->second(), std::string(routineName));
}

void Behaviour::stopSequence(std::string_view name) {
  if (!hasRoutine(name)) {
    fault("stopSequence(\"" + std::string(name) + "\"): no routine of that name");
    return;
  }
  stage().stopSequence(*this, name);
}

void Behaviour::callLater(std::string_view stepName, double seconds) {
  // Checked now, so a wrong name is reported at the call and not when the delay ends.
  if (!hasStep(stepName)) {
    fault("callLater(\"" + std::string(stepName) + "\"): no step of that name");
    return;
  }
  stage().callLater(*this, stepName, seconds);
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

// Stricter than number(): a value written 2.0 is stored as floating point, so it gives the
// fallback, while 2 is accepted by both.
int BehaviourSettings::integer(const std::string& name, int fallback) const {
  auto it = values.find(name);
  return (it != values.end() && it->is_number_integer()) ? it->get<int>() : fallback;
}

}  // namespace loaf
