// Scene files: one JSON file per scene, a list of objects with their parts. Loading validates every key
// and value; a fault is a SceneFileError naming the file, the JSON path and the problem.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/math.hpp"

namespace loaf {

class SceneFileError : public std::runtime_error {
 public:
  SceneFileError(std::string file, std::string path, std::string problem)
      : std::runtime_error(file + ": " + (path.empty() ? "" : path + ": ") + problem),
        file_(std::move(file)),
        path_(std::move(path)),
        problem_(std::move(problem)) {}
  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  std::string path_;
  std::string problem_;
};

struct SpriteDesc {
  std::string art;                                          // art file for the default frame
  std::vector<std::pair<std::string, std::string>> frames;  // frame name -> art file
  std::string frame;                                        // the frame shown first (empty: `art`)
  Color color;
  int order = 0;
  float width = 1.0f;  // drawn size in scene units at scale 1
  float height = 1.0f;
  float pivotX = 0.5f;  // where the position sits, 0..1 from the left / bottom
  float pivotY = 0.5f;
  std::optional<bool> blocksPointer;  // default: true on the screen-space layer, false in the world
};

struct TextDesc {
  std::string text;
  float size = 0.5f;  // line height in scene units
  Color color{0.29f, 0.2f, 0.15f, 1.0f};
  int order = 0;
  std::string align = "center";  // left, center, right
  float width = 0.0f;            // wrap width in scene units; 0: no wrapping
  float height = 0.0f;           // the box its lines must fit in, scene units; 0: no limit
};

struct ColliderDesc {
  bool enabled = true;
  std::optional<float> width;  // default: the sprite's rectangle
  std::optional<float> height;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
};

struct ButtonDesc {
  std::string step;
  std::string target;  // object whose behaviours get the step; empty: the scene's controller
  std::optional<int> arg;
  bool enabled = true;
};

struct SoundDesc {
  std::string clip;
  bool loop = false;
  bool playOnCreate = false;
  bool music = false;  // plays on the music channel
  float volume = 1.0f;
};

struct ParticleDesc {
  std::string sprite;
  int order = 50;
  int burst = 20;         // particles at once when started
  float rate = 0.0f;      // particles per second while playing
  float duration = 0.5f;  // seconds the emitter plays for (rate), when not looping
  bool loop = false;
  float lifetimeMin = 0.8f, lifetimeMax = 1.4f;
  float speedMin = 2.0f, speedMax = 5.0f;
  float angle = 90.0f;    // degrees, 90 = up
  float spread = 360.0f;  // degrees around `angle`
  float gravity = -6.0f;  // scene units per second squared on y
  float sizeStart = 0.3f, sizeEnd = 0.05f;
  float spinMin = -180.0f, spinMax = 180.0f;
  std::vector<Color> colors{Color{}, Color{1, 1, 1, 0}};  // over life; random start colour among all but last
  // The closing part of a particle's life in which it turns into the last colour; before that it keeps
  // its start colour, so a confetti strip stays bright until it fades.
  float fade = 1.0f;
  float areaWidth = 0.0f, areaHeight = 0.0f;  // spawn area around the object
  bool playOnCreate = false;
};

struct BehaviourDesc {
  std::string type;
  nlohmann::json settings;  // every key but "type"
  std::string jsonPath;     // for messages
};

struct ObjectDesc {
  std::string name;
  std::vector<std::string> tags;
  bool active = true;
  std::string parent;
  Vec3 position;
  float rotation = 0.0f;  // degrees about z
  Vec3 scale{1.0f, 1.0f, 1.0f};
  bool ui = false;  // drawn on the screen-space layer, above the scene
  // A ui panel for grown-ups: drawn above the advertising banner as well (not above full-screen ads).
  bool aboveBanner = false;
  float anchorX = 0.0f, anchorY = 0.0f;
  std::optional<SpriteDesc> sprite;
  std::optional<TextDesc> text;
  std::optional<ColliderDesc> collider;
  std::optional<ButtonDesc> button;
  std::optional<SoundDesc> sound;
  std::optional<ParticleDesc> particles;
  std::vector<BehaviourDesc> behaviours;
  std::string jsonPath;
};

struct SceneDesc {
  std::string file;
  Color background{0.81f, 0.94f, 0.99f, 1.0f};
  std::vector<ObjectDesc> objects;
};

// Throws SceneFileError.
SceneDesc parseSceneText(const std::string& text, const std::string& fileLabel);
SceneDesc parseSceneFile(const std::string& path);

}  // namespace loaf
