// The engine: one world, its clock, tweens, sequences, input and scene loading, run one fixed frame at
// a time. The platform (window or headless runner) feeds it pointer events and draws what it holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/answers.hpp"
#include "platform/engine/backend.hpp"
#include "platform/engine/clock.hpp"
#include "platform/engine/registry.hpp"
#include "platform/engine/scene_drawings.hpp"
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
  // The seed of what a player must not be able to learn from one launch to the next (the grown-ups'
  // questions); absent: `seed`, so a run given its seed repeats exactly.
  std::optional<std::uint32_t> secretSeed;
  int viewportWidth = 1280;
  int viewportHeight = 720;
};

struct EngineServices {
  PrefStore* prefs = nullptr;
  AdService* ads = nullptr;
  const Settings* settings = nullptr;
  AudioOut* audio = nullptr;  // null: silence
  // The browser (the address already checked: http or https); true when the page opened.
  std::function<void(const std::string& url, std::function<void(bool opened)> done)> openUrl;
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
  // Toys, "not yet", faces and hints.
  Answers& answers() { return *answers_; }
  const Answers& answers() const { return *answers_; }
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
  // shown; they go with it. Returns the panel's first root object, or an invalid handle and the reason
  // (a panel the registry does not declare, or one without the behaviour it declares, is refused).
  SceneObject spawn(const std::string& panel, std::string* error = nullptr);
  void requestLoad(int index);
  int currentScene() const { return scene_; }
  // The colour the scene being shown is drawn on.
  Color background() const { return background_; }
  // The drawings of the scene being shown, and of the scenes that may come after it (the game's
  // scenesAfter), at the sizes their files give them: what the platform makes ahead and keeps. Worked
  // out again after a load or a change of the viewport; `expectedSerial` changes with them.
  // The scene's own come first those it starts with (`shownAtStart` of them), then those it shows later.
  const std::vector<Drawing>& shownDrawings();
  std::size_t shownAtStart();
  // Each scene that may come next: the full-screen ad it brings up as it starts, and what it starts with.
  struct NextScene {
    int index = -1;
    AdService::Cover ad = AdService::Cover::nothing;
    std::vector<Drawing> drawings;
  };
  const std::vector<NextScene>& nextScenes();
  std::uint64_t expectedSerial() const { return expectedSerial_; }
  // The full-screen ad the scene being shown brings up (Cover::nothing for most), and whether one that
  // may come after it brings up `kind`.
  AdService::Cover shownAd() const { return shownAd_; }
  // The scene was loaded at the end of the last frame and has not run a frame yet (its controller
  // starts at the next).
  bool sceneUnstarted() const { return scene_ >= 0 && clock_.frame == loadedAt_; }
  const std::vector<int>& scenesAfter() const { return scenesAfter_; }
  bool nextBrings(AdService::Cover kind) const;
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
  // A short sound of the game's own that belongs to no object (the plop of a good drop): not traced, and
  // a new one starts the last one over.
  void playEffect(const std::string& clip, float volume = 1.0f);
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
  std::unique_ptr<Answers> answers_;
  std::unique_ptr<PrefStore> ownPrefs_;
  std::unique_ptr<PrefStore> tracedPrefs_;
  std::unique_ptr<AdService> ownAds_;
  std::unique_ptr<Settings> ownSettings_;
  std::unique_ptr<GameStateBase> state_;
  std::vector<std::string> faults_;
  std::mt19937 rng_;
  std::mt19937 particleRng_;

  int scene_ = -1;
  std::int64_t loadedAt_ = 0;  // clock_.frame when scene_ was loaded
  SceneObject controller_;
  SceneDesc shownDesc_;
  std::vector<int> scenesAfter_;
  AdService::Cover shownAd_ = AdService::Cover::nothing;
  std::vector<AdService::Cover> nextAds_;
  std::vector<Drawing> shownDrawings_;
  std::size_t shownAtStart_ = 0;
  std::vector<NextScene> nextScenes_;
  bool expectedStale_ = true;
  std::uint64_t expectedSerial_ = 0;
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
  bool pressAnswered_ = false;  // a toy or a "not yet" answered the press
  Vec3 pressWorld_;
  static constexpr float kTapSlop = 0.6f;  // scene units a finger may wander during a tap
};

}  // namespace loaf
