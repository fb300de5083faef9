// What the engine needs from a platform backend besides drawing: sound output, and pointer input.
// Every backend has a null form, so tests and headless runs need no device.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/scene_file.hpp"

namespace loaf {

struct PointerEvent {
  enum class Kind { down, move, up };
  Kind kind = Kind::down;
  float x = 0.0f;  // screen pixels, origin top left
  float y = 0.0f;
};

class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // Starts the sound of one source from the beginning (`source` identifies the object).
  virtual void play(std::uint64_t source, const SoundDesc& sound) = 0;
  virtual void stop(std::uint64_t source) = 0;
  virtual void pauseAll() = 0;
  virtual void resumeAll() = 0;
  // The grown-ups' choice: sound effects and music each on or off (what plays goes silent at once).
  virtual void setChannelsOn(bool effects, bool music) {
    (void)effects;
    (void)music;
  }
};

class NullAudio : public AudioOut {
 public:
  void play(std::uint64_t, const SoundDesc&) override {}
  void stop(std::uint64_t) override {}
  void pauseAll() override {}
  void resumeAll() override {}
};

}  // namespace loaf
