// Sound on SDL_mixer: one channel per playing source, clips cached by file, the music source on the
// mixer's music stream. Without an audio device there is no MixerAudio and the game plays in silence.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/backend.hpp"

namespace loaf {

class MixerAudio : public AudioOut {
 public:
  // Opens the audio device; nullptr (and the reason in `why`) when there is none.
  static std::unique_ptr<MixerAudio> open(const std::string& soundDir, std::string* why = nullptr);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  // The settings' master volume (0..1) and mute, applied to every sound.
  void setMaster(float volume, bool mute);

  void play(std::uint64_t source, const SoundDesc& sound) override;
  void stop(std::uint64_t source) override;
  // Nested: as many resumes as pauses before anything sounds again.
  void pauseAll() override;
  void resumeAll() override;
  void setChannelsOn(bool effects, bool music) override;

  // What the mixer is doing for a source, for tests.
  bool playing(std::uint64_t source) const;  // started and not yet over (paused counts)
  bool audible(std::uint64_t source) const;  // playing and not paused
  bool paused() const { return pauseDepth_ > 0; }
  int volume(std::uint64_t source) const;  // the mixer volume 0..128, -1 when the source is silent

 private:
  explicit MixerAudio(std::string soundDir);
  struct Clip;
  Clip* clip(const std::string& name, bool music);
  int freeChannel();
  int mixerVolume(float sourceVolume, bool music) const;
  void applyVolumes();

  std::string soundDir_;
  std::map<std::string, std::unique_ptr<Clip>> clips_;  // by (music ? "m:" : "c:") + name
  std::set<std::string> warned_;
  std::map<std::uint64_t, int> channelOf_;
  std::vector<std::uint64_t> ownerOf_;  // by channel; 0 for none
  std::vector<float> baseVolume_;       // by channel: the source's own volume
  std::uint64_t musicOwner_ = 0;
  float musicBase_ = 1.0f;
  float master_ = 1.0f;
  bool effectsOn_ = true;
  bool musicOn_ = true;
  int pauseDepth_ = 0;
};

// Loads a sound file the way the game does (needs an open device: MixerAudio::open).
bool checkSound(const std::string& path, std::string& error);

}  // namespace loaf
