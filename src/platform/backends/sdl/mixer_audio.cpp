#include "platform/backends/sdl/mixer_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/engine/file_read.hpp"

namespace loaf {
namespace {

constexpr int kFirstChannels = 16;
constexpr int kMostChannels = 256;

// SDL_mixer, on the desktop, is loaded when the audio device opens (on the opener's thread, after the
// first frame) rather than with the program: it brings a dozen libraries of its own (FluidSynth, GLib,
// JACK and more), and loading them, their relocations and constructors took about 8 ms of a one-core
// start-up. The functions used are pointers of the same names, found before SDL_mixer's own by the
// lookup from this namespace, so the calls below read as plain SDL_mixer. In the browser it is linked.
// clang-format off
#define LOAF_MIXER_FUNCTIONS(X)                                                \
  X(Mix_OpenAudio) X(Mix_CloseAudio) X(Mix_AllocateChannels)                   \
  X(Mix_LoadWAV) X(Mix_LoadMUS) X(Mix_FreeChunk) X(Mix_FreeMusic)              \
  X(Mix_PlayChannel) X(Mix_PlayMusic) X(Mix_HaltChannel) X(Mix_HaltMusic)      \
  X(Mix_Pause) X(Mix_Resume) X(Mix_PauseMusic) X(Mix_ResumeMusic)              \
  X(Mix_Playing) X(Mix_PlayingMusic) X(Mix_Paused) X(Mix_PausedMusic)          \
  X(Mix_Volume) X(Mix_VolumeMusic)
// clang-format on

#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
#define LOAF_LOAD_MIXER 1
#define LOAF_MIXER_POINTER(name) decltype(&::name) name = nullptr;
LOAF_MIXER_FUNCTIONS(LOAF_MIXER_POINTER)
#undef LOAF_MIXER_POINTER
#endif

// True once SDL_mixer's functions can be called; the reason why not otherwise. Loaded once, never
// unloaded (the mixer's threads and the libraries it brought stay to the end, as when linked).
bool mixerLoaded(std::string* why) {
#ifdef LOAF_LOAD_MIXER
  static std::once_flag once;
  static std::string problem;
  std::call_once(once, [] {
    constexpr const char* kLibrary = "libSDL2_mixer-2.0.so.0";
    void* lib = SDL_LoadObject(kLibrary);
    if (!lib) {
      problem = std::string("SDL_mixer (") + kLibrary + ") cannot be loaded: " + SDL_GetError();
      return;
    }
    bool all = true;
#define LOAF_MIXER_FIND(name)                                            \
  name = reinterpret_cast<decltype(name)>(SDL_LoadFunction(lib, #name)); \
  if (!name) all = false;
    LOAF_MIXER_FUNCTIONS(LOAF_MIXER_FIND)
#undef LOAF_MIXER_FIND
    if (!all) problem = std::string(kLibrary) + " lacks a function the game uses: " + SDL_GetError();
  });
  if (!problem.empty() && why) *why = problem;
  return problem.empty();
#else
  (void)why;
  return true;
#endif
}

}  // namespace

struct MixerAudio::Clip {
  Mix_Chunk* chunk = nullptr;
  Mix_Music* music = nullptr;
  ~Clip() {
    if (chunk) Mix_FreeChunk(chunk);
    if (music) Mix_FreeMusic(music);
  }
};

std::unique_ptr<MixerAudio> MixerAudio::open(const std::string& soundDir, std::string* why) {
  if (!mixerLoaded(why)) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (why) *why = SDL_GetError();
    return nullptr;
  }
  // Every sound of the game is mono at 22050 Hz or less: a device at that rate and one channel loses
  // nothing of them, holds each loaded sound in a quarter of the memory and mixes a quarter of the
  // samples. 512 frames keep the delay at 23 ms.
  if (Mix_OpenAudio(22050, MIX_DEFAULT_FORMAT, 1, 512) != 0) {
    if (why) *why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(kFirstChannels);
  return std::unique_ptr<MixerAudio>(new MixerAudio(soundDir));
}

MixerAudio::MixerAudio(std::string soundDir)
    : soundDir_(std::move(soundDir)), ownerOf_(kFirstChannels, 0), baseVolume_(kFirstChannels, 1.0f) {}

MixerAudio::~MixerAudio() {
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  clips_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int MixerAudio::mixerVolume(float sourceVolume, bool music) const {
  if (!(music ? musicOn_ : effectsOn_)) return 0;
  return std::clamp(static_cast<int>(std::lround(sourceVolume * master_ * MIX_MAX_VOLUME)), 0,
                    MIX_MAX_VOLUME);
}

void MixerAudio::applyVolumes() {
  for (std::size_t ch = 0; ch < ownerOf_.size(); ++ch) {
    if (ownerOf_[ch]) Mix_Volume(static_cast<int>(ch), mixerVolume(baseVolume_[ch], false));
  }
  Mix_VolumeMusic(mixerVolume(musicBase_, true));
}

void MixerAudio::setMaster(float volume, bool mute) {
  master_ = mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  applyVolumes();
}

void MixerAudio::setChannelsOn(bool effects, bool music) {
  if (effects == effectsOn_ && music == musicOn_) return;
  effectsOn_ = effects;
  musicOn_ = music;
  applyVolumes();
}

MixerAudio::Clip* MixerAudio::clip(const std::string& name, bool music) {
  const std::string key = (music ? "m:" : "c:") + name;
  auto it = clips_.find(key);
  if (it != clips_.end()) return it->second.get();
  auto c = std::make_unique<Clip>();
  const std::string path = soundDir_ + "/" + name;
  std::string problem;
  if (!isRegularFile(path, problem)) {
    if (warned_.insert(name).second)
      std::fprintf(stderr, "loaf: warning: sound \"%s\" cannot be played: %s\n", path.c_str(),
                   problem.c_str());
    return nullptr;
  }
  if (music) {
    c->music = Mix_LoadMUS(path.c_str());
  } else {
    c->chunk = Mix_LoadWAV(path.c_str());
    // The mixer converts a sound to the device's format in a buffer sized for the conversion's widest
    // step, several times what the sound ends up taking, and keeps it: cut to what it holds.
    if (c->chunk && c->chunk->allocated && c->chunk->alen > 0) {
      if (void* fitted = SDL_realloc(c->chunk->abuf, c->chunk->alen))
        c->chunk->abuf = static_cast<Uint8*>(fitted);
    }
  }
  if (!c->music && !c->chunk) {
    if (warned_.insert(name).second) {
      std::fprintf(stderr, "loaf: warning: sound \"%s\" cannot be played: %s\n", path.c_str(),
                   Mix_GetError());
    }
    return nullptr;  // tried again next time: the file may be being written
  }
  return (clips_[key] = std::move(c)).get();
}

int MixerAudio::freeChannel() {
  for (std::size_t ch = 0; ch < ownerOf_.size(); ++ch) {
    if (!Mix_Playing(static_cast<int>(ch))) return static_cast<int>(ch);
  }
  if (ownerOf_.size() >= static_cast<std::size_t>(kMostChannels)) return -1;
  const std::size_t more = ownerOf_.size() * 2;
  const int first = static_cast<int>(ownerOf_.size());
  Mix_AllocateChannels(static_cast<int>(more));
  ownerOf_.resize(more, 0);
  baseVolume_.resize(more, 1.0f);
  return first;
}

void MixerAudio::play(std::uint64_t source, const SoundDesc& sound) {
  if (sound.clip.empty()) return;
  Clip* c = clip(sound.clip, sound.music);
  if (!c) return;
  if (sound.music) {
    musicBase_ = sound.volume;
    Mix_VolumeMusic(mixerVolume(sound.volume, true));
    if (Mix_PlayMusic(c->music, sound.loop ? -1 : 1) != 0) return;
    musicOwner_ = source;
    if (paused()) Mix_PauseMusic();
    return;
  }
  // From the beginning: a source that is still sounding starts over on its own channel.
  int ch = -1;
  if (auto it = channelOf_.find(source); it != channelOf_.end() && ownerOf_[it->second] == source) {
    ch = it->second;
    Mix_HaltChannel(ch);
  } else {
    ch = freeChannel();
  }
  if (ch < 0) return;
  if (const std::uint64_t before = ownerOf_[ch]; before && before != source) channelOf_.erase(before);
  ownerOf_[ch] = source;
  baseVolume_[ch] = sound.volume;
  channelOf_[source] = ch;
  Mix_Volume(ch, mixerVolume(sound.volume, false));
  if (Mix_PlayChannel(ch, c->chunk, sound.loop ? -1 : 0) < 0) return;
  if (paused()) Mix_Pause(ch);
}

void MixerAudio::preload(const SoundDesc& sound) {
  if (!sound.clip.empty()) clip(sound.clip, sound.music);
}

void MixerAudio::stop(std::uint64_t source) {
  if (source == musicOwner_) {
    Mix_HaltMusic();
    musicOwner_ = 0;
  }
  auto it = channelOf_.find(source);
  if (it == channelOf_.end()) return;
  const int ch = it->second;
  channelOf_.erase(it);
  if (ownerOf_[ch] != source) return;
  Mix_HaltChannel(ch);
  ownerOf_[ch] = 0;
}

void MixerAudio::pauseAll() {
  if (pauseDepth_++ > 0) return;
  Mix_Pause(-1);
  Mix_PauseMusic();
}

void MixerAudio::resumeAll() {
  if (pauseDepth_ == 0 || --pauseDepth_ > 0) return;
  Mix_Resume(-1);
  Mix_ResumeMusic();
}

bool MixerAudio::playing(std::uint64_t source) const {
  if (source == musicOwner_ && Mix_PlayingMusic()) return true;
  auto it = channelOf_.find(source);
  return it != channelOf_.end() && ownerOf_[it->second] == source && Mix_Playing(it->second);
}

bool MixerAudio::audible(std::uint64_t source) const {
  if (source == musicOwner_ && Mix_PlayingMusic()) return !Mix_PausedMusic();
  return playing(source) && !Mix_Paused(channelOf_.at(source));
}

int MixerAudio::volume(std::uint64_t source) const {
  if (source == musicOwner_ && Mix_PlayingMusic()) return Mix_VolumeMusic(-1);
  if (!playing(source)) return -1;
  return Mix_Volume(channelOf_.at(source), -1);
}

DeferredAudio::~DeferredAudio() {
  close();
}

void DeferredAudio::open(const std::string& soundDir) {
  if (opener_ || adopted_) return;
  soundDir_ = soundDir;
  opener_ = SDL_CreateThread(
      [](void* self) {
        static_cast<DeferredAudio*>(self)->openNow();
        return 0;
      },
      "loaf audio", this);
  // No thread to be had: open it here and now.
  if (!opener_) openNow();
}

void DeferredAudio::openNow() {
  std::string why;
  std::unique_ptr<MixerAudio> m = MixerAudio::open(soundDir_, &why);
  std::map<std::uint64_t, SoundDesc> asked;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    asked = asked_;
  }
  if (m) {
    for (const auto& [source, sound] : asked) m->preload(sound);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = std::move(m);
    why_ = why;
  }
  opened_ = true;
}

void DeferredAudio::adopt(bool wait) {
  if (adopted_ || (!opened_ && !opener_)) return;
  if (!wait && !opened_) return;
  if (opener_) SDL_WaitThread(opener_, nullptr);
  opener_ = nullptr;
  adopted_ = true;
  std::map<std::uint64_t, SoundDesc> asked;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    mixer_ = std::move(result_);
    asked.swap(asked_);
  }
  if (!mixer_) {
    std::fprintf(stderr, "loaf: no sound (%s); playing in silence\n", why_.c_str());
    return;
  }
  mixer_->setMaster(volume_, mute_);
  for (int i = 0; i < pauses_; ++i) mixer_->pauseAll();
  for (const auto& [source, sound] : asked) mixer_->play(source, sound);
}

void DeferredAudio::close() {
  if (opener_) SDL_WaitThread(opener_, nullptr);
  opener_ = nullptr;
  adopted_ = true;
  mixer_.reset();
  std::lock_guard<std::mutex> lock(mutex_);
  result_.reset();
  asked_.clear();
}

MixerAudio* DeferredAudio::mixer(bool wait) {
  adopt(wait);
  return mixer_.get();
}

void DeferredAudio::setMaster(float volume, bool mute) {
  volume_ = volume;
  mute_ = mute;
  if (MixerAudio* m = mixer(false)) m->setMaster(volume, mute);
}

void DeferredAudio::play(std::uint64_t source, const SoundDesc& sound) {
  if (MixerAudio* m = mixer(false)) return m->play(source, sound);
  if (adopted_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  asked_[source] = sound;
}

void DeferredAudio::stop(std::uint64_t source) {
  if (MixerAudio* m = mixer(false)) return m->stop(source);
  if (adopted_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  asked_.erase(source);
}

void DeferredAudio::pauseAll() {
  if (MixerAudio* m = mixer(false)) return m->pauseAll();
  if (!adopted_) ++pauses_;
}

void DeferredAudio::resumeAll() {
  if (MixerAudio* m = mixer(false)) return m->resumeAll();
  if (!adopted_ && pauses_ > 0) --pauses_;
}

bool checkSound(const std::string& path, std::string& error) {
  if (!mixerLoaded(&error)) return false;
  if (!isRegularFile(path, error)) return false;
  Mix_Chunk* c = Mix_LoadWAV(path.c_str());
  if (!c) {
    error = Mix_GetError();
    return false;
  }
  const bool empty = c->alen == 0;
  Mix_FreeChunk(c);
  if (empty) {
    error = "the sound has no samples";
    return false;
  }
  return true;
}

}  // namespace loaf
