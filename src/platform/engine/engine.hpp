// The engine: one world, its clock, tweens, sequences, input and scene loading, run one fixed frame at
// a time. The platform (window or headless runner) feeds it pointer events and draws what it holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/backend.hpp"
#include "platform/engine/clock.hpp"
#include "platform/engine/registry.hpp"
#include "platform/engine/sequence.hpp"
#include "platform/engine/trace.hpp"
#include "platform/engine/tween.hpp"
#include "platform/engine/world.hpp"
#include "platform/stage.hpp"

namespace loaf {

class PrefStore;
class AdService;
struct Settings;

struct EngineConfig {
  std::string assetsDir;  // holds scenes/, art/, sound/
  int fps = 60;
  std::uint32_t seed = 1;
  int viewportWidth = 1280;
  int viewportHeight = 720;
};

struct EngineServices {
  PrefStore* prefs = nullptr;
  AdService* ads = nullptr;
  const Settings* settings = nullptr;
  AudioOut* audio = nullptr;                            // null: silence
  std::function<void(const std::string& url)> openUrl;  // the browser (already checked: http or https)
  // The languages the player's system prefers, best first ("de", "pt-BR", ...); empty: none known.
  std::vector<std::string> languages;
  // The game runs in a browser page that a parent could add to the home screen (and has not).
  bool addToHomeScreen = false;
};

class Engine {
 public:
  Engine(EngineConfig config, const BehaviourRegistry& registry, EngineServices services);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Stage& stage() { return stage_; }
  World& world() { return world_; }
  const World& world() const { return world_; }
  TweenSystem& tweens() { return tweens_; }
  SequenceRunner& runner() { return runner_; }
  GameClock& clock() { return clock_; }
  const GameClock& clock() const { return clock_; }
  Trace& trace() { return trace_; }
  const BehaviourRegistry& registry() const { return registry_; }
  const EngineConfig& config() const { return config_; }
  EngineServices& services() { return services_; }

  std::string scenePath(int index) const;
  // Loads a scene at once (start-up, tests). On a fault the old scene stays and the message is returned.
  bool loadNow(int index, std::string* error = nullptr);
  // Builds a scene from a description (tests and tools).
  bool loadDesc(int index, const SceneDesc& desc, std::string* error = nullptr);
  // Adds the objects of a panel file (assets/panels/NAME.json, in the scene format) to the scene being
  // shown; they go with it. Returns the panel's first root object, or an invalid handle and the reason.
  SceneObject spawn(const std::string& panel, std::string* error = nullptr);
  void requestLoad(int index);
  int currentScene() const { return scene_; }
  // The colour the scene being shown is drawn on.
  Color background() const { return background_; }
  // Called when a requested load fails (a bad or missing scene file).
  std::function<void(const std::string& message)> onLoadError;

  // One fixed frame of 1/fps seconds. While a full-screen ad covers the game, only the ad runs and
  // game time stands still.
  void frame(const std::vector<PointerEvent>& events = {});
  std::uint64_t platformFrames() const { return platformFrames_; }

  // Viewport in pixels; the camera shows 10 scene units of height centred on the origin.
  void setViewport(int width, int height);
  int viewportWidth() const { return vw_; }
  int viewportHeight() const { return vh_; }
  float pixelsPerUnit() const { return static_cast<float>(vh_) / 10.0f; }
  Vec3 screenToWorld(float sx, float sy) const;
  Vec3 worldToScreen(const Vec3& w) const;
  Vec3 pointerScreen() const { return {pointerX_, pointerY_, 0}; }
  bool pointerDown() const { return pointerDown_; }
  // What a press at this world point would reach: the topmost object that takes the pointer there.
  SceneObject topAt(const Vec3& worldPoint) const { return hitTest(worldPoint); }
  // Where the close control of a full-screen ad sits, in world coordinates.
  Rect adCloseRect() const;

  // Steps by name: on every behaviour of `target` that has the step; traced. Unknown names do nothing.
  void callStep(SceneObject target, const std::string& step, std::optional<int> arg = std::nullopt);
  void callStepOn(Behaviour& b, const std::string& step, std::optional<int> arg = std::nullopt);

  // Parts of the Stage's work that need the engine's state.
  Behaviour* attach(SceneObject obj, const std::string& type);
  void detachLater(Behaviour* b);
  void destroyLater(SceneObject obj);
  bool behaviourAlive(std::uint64_t id) const;
  SceneObject controllerObject() const;  // the object carrying the scene's controller
  float random01();
  void playSound(SceneObject obj);
  void stopSound(SceneObject obj);
  void playParticles(SceneObject obj);
  void stopParticles(SceneObject obj);
  std::mt19937& particleRandom() { return particleRng_; }
  PrefStore& prefs() { return *tracedPrefs_; }
  GameStateBase& gameState() { return *state_; }

  // A mistake in scene code (a name no object carries, a step no behaviour has, ...). Reported once per
  // message, prefixed with the scene: to onFault when set (the window logs it and plays on), else kept
  // for the headless runner, which fails the run after the frame.
  void fault(const std::string& message);
  const std::vector<std::string>& faults() const { return faults_; }
  std::function<void(const std::string& message)> onFault;

 private:
  class Host;
  bool build(int index, const SceneDesc& desc, std::string* error);
  bool validate(const SceneDesc& desc, std::string* error) const;
  std::vector<SceneObject> instantiate(const SceneDesc& desc);
  std::unique_ptr<Behaviour> make(const BehaviourType& type, const BehaviourSettings& settings,
                                  SceneObject obj);
  void unloadScene();
  void removeNow(SceneObject obj);
  void startPending();
  void handleInput(const std::vector<PointerEvent>& events);
  void press(float sx, float sy);
  void release(float sx, float sy);
  SceneObject hitTest(const Vec3& worldPoint) const;
  void endOfFrame();
  void updateParticles();

  EngineConfig config_;
  const BehaviourRegistry& registry_;
  EngineServices services_;
  NullAudio nullAudio_;
  GameClock clock_;
  Trace trace_;
  World world_;
  TweenSystem tweens_;
  SequenceRunner runner_;
  Stage stage_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<PrefStore> ownPrefs_;
  std::unique_ptr<PrefStore> tracedPrefs_;
  std::unique_ptr<AdService> ownAds_;
  std::unique_ptr<Settings> ownSettings_;
  std::unique_ptr<GameStateBase> state_;
  std::vector<std::string> faults_;
  std::mt19937 rng_;
  std::mt19937 particleRng_;

  int scene_ = -1;
  SceneObject controller_;
  Color background_ = SceneDesc{}.background;
  int pendingLoad_ = -1;
  std::vector<std::pair<SceneObject, std::uint64_t>> toStart_;
  std::vector<SceneObject> toDestroy_;
  std::vector<std::pair<SceneObject, std::uint64_t>> toDetach_;
  std::uint64_t platformFrames_ = 0;
  bool audioPaused_ = false;

  int vw_ = 1280;
  int vh_ = 720;
  float pointerX_ = 0, pointerY_ = 0;
  bool pointerDown_ = false;
  SceneObject pressedButton_;
  SceneObject pressedObject_;
  std::int64_t pressFrame_ = 0;
  Vec3 pressWorld_;
  static constexpr float kTapSlop = 0.6f;  // scene units a finger may wander during a tap
};

}  // namespace loaf
