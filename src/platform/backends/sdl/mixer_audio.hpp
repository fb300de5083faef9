// Sound on SDL_mixer: one channel per playing source, clips cached by file, the music source on the
// mixer's music stream. Without an audio device there is no MixerAudio and the game plays in silence.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/backend.hpp"

struct SDL_Thread;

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
  // Reads the sound's file now, so that its first play does not.
  void preload(const SoundDesc& sound);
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

// The audio device, opened on a thread of its own so that probing for it (slow when there is none)
// and loading the first sounds stay off the first frame's path. Until it is open the sounds asked for
// are remembered, and those still wanted then start from their beginning; without a device the game
// plays in silence.
class DeferredAudio : public AudioOut {
 public:
  DeferredAudio() = default;
  ~DeferredAudio() override;
  DeferredAudio(const DeferredAudio&) = delete;
  DeferredAudio& operator=(const DeferredAudio&) = delete;

  // Starts opening the device (after SDL's video has started, which SDL wants on the main thread).
  void open(const std::string& soundDir);
  // Closes the device, waiting for the opening first (before SDL quits).
  void close();
  // The mixer once the device is open (waiting for the opening when `wait`); nullptr for silence.
  MixerAudio* mixer(bool wait);
  void setMaster(float volume, bool mute);

  void play(std::uint64_t source, const SoundDesc& sound) override;
  void stop(std::uint64_t source) override;
  void pauseAll() override;
  void resumeAll() override;

 private:
  // Takes over the opened device when the opening has finished (or waits for it).
  void adopt(bool wait);
  void openNow();

  // An SDL thread, so that what SDL keeps per thread is let go when it ends.
  SDL_Thread* opener_ = nullptr;
  std::string soundDir_;
  std::atomic<bool> opened_{false};
  bool adopted_ = false;
  std::mutex mutex_;                          // guards `asked_` and `result_` while the opener runs
  std::map<std::uint64_t, SoundDesc> asked_;  // sounds started and not stopped before the device
  std::unique_ptr<MixerAudio> result_;
  std::string why_;
  std::unique_ptr<MixerAudio> mixer_;
  float volume_ = 1.0f;
  bool mute_ = false;
  int pauses_ = 0;
};

// Loads a sound file the way the game does (needs an open device: MixerAudio::open).
bool checkSound(const std::string& path, std::string& error);

}  // namespace loaf
