// The real platform: an SDL2 window with its renderer, SDL's event queue turned into AppEvents, the
// SDL_mixer audio device (silence when there is none) and the system browser.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/sdl/host.hpp"

struct SDL_Window;
struct SDL_Renderer;

namespace loaf {

class SdlPainter;
class MixerAudio;
class DeferredAudio;
class RasterQueue;
class RasterCache;

struct WindowSettings {
  std::string title = "Field to Loaf";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;  // full-screen desktop
  std::string artDir;
  std::string soundDir;
  std::string fontFile;
  // The sound output the game was given before the window opened (nullptr: the host makes its own),
  // and rasters being made ahead for the first frame (optional). Both outlive the host.
  DeferredAudio* audio = nullptr;
  RasterQueue* rasters = nullptr;
  // Start-up's rasters kept on disk, read back when drawn again (optional; outlives the host).
  const RasterCache* rasterCache = nullptr;
  // Without vertical sync the host keeps to about 60 frames a second; a soak runs as fast as it draws.
  bool paced = true;
  // Where pages go instead of the system's browser (tests: a stand-in that records the address and
  // says whether it opened); empty: the browser.
  std::function<bool(const std::string& url)> openUrl;
};

class SdlHost : public PlatformHost {
 public:
  // Starts SDL's video (once; open does it when it has not been done); false with the reason when
  // there is no display.
  static bool startVideo(std::string& error);
  // Starts SDL's video and opens the window and its renderer (the audio device opens on a thread of its
  // own after the first present); nullptr with the reason when there is no window to be had.
  static std::unique_ptr<SdlHost> open(const WindowSettings& settings, std::string& error);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  bool poll(AppEvent& event) override;
  bool wait(AppEvent& event) override;
  double now() override;
  void drawableSize(int& width, int& height) override;
  Painter& beginFrame(const Viewport& viewport) override;
  bool screenshot(const std::string& file, std::string& error) override;
  void present() override;
  AudioOut& audio() override;
  void openUrl(const std::string& url, std::function<void(bool opened)> done) override;

  // Sound through SDL_mixer (waiting for the device to be opened), or nullptr when the game plays in
  // silence.
  MixerAudio* mixer();
  bool vsync() const { return vsync_; }
  // Window coordinates (mouse events) per drawable pixel, on each axis.
  void windowPerPixel(float& sx, float& sy);
  SDL_Window* window() { return window_; }

 private:
  SdlHost() = default;
  // False for SDL events the game does not care about.
  bool translate(const void* sdlEvent, AppEvent& out);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlPainter> painter_;
  std::unique_ptr<DeferredAudio> ownAudio_;
  DeferredAudio* audio_ = nullptr;
  // The audio device starts opening once the first frame is on the screen (or the mixer is asked for).
  void startAudio();
  std::string soundDir_;
  bool audioStarted_ = false;
  bool vsync_ = false;
  bool paced_ = true;
  double lastPresent_ = 0;
  double frameBegan_ = 0;  // when the frame being drawn began to be drawn
  std::function<bool(const std::string& url)> openUrl_;
  // Openers of pages still running (a browser started in the foreground), reaped when they end.
  std::vector<int> openers_;
};

}  // namespace loaf
