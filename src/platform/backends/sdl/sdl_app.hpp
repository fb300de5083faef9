// The game in a window: the SDL host, the session (settings, preferences, ads, engine) and the loop,
// put together. runWindow drives it until the window closes; tests drive it frame by frame and feed it
// synthetic SDL events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/backends/sdl/app.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/session.hpp"

namespace loaf {

class SdlHost;
class DeferredAudio;
class RasterQueue;
class RasterCache;

struct WindowOptions {
  SessionConfig session;  // `headless` is ignored: this is the window
  int scene = 0;
  bool fullscreen = false;
  int width = 1280;
  int height = 720;
  AppConfig app;
  const char* argv0 = nullptr;  // where to look for fonts/ beside the program
  bool paced = true;            // false: frames as fast as they draw (soaks and measurements)
  // Where the first frame's rasters are kept from one start-up to the next ("": nowhere).
  std::string rasterCache;
  // Where pages go instead of the system's browser: tests give a stand-in that records the address.
  std::function<bool(const std::string& url)> openUrl;
};

class SdlApp {
 public:
  SdlApp();
  ~SdlApp();
  SdlApp(const SdlApp&) = delete;
  SdlApp& operator=(const SdlApp&) = delete;

  // Opens the window and loads the first scene. On failure returns false with the exit status (1 no
  // window, 2 bad settings or scene file) and a message.
  bool init(const WindowOptions& options, std::string& error, int& status);
  // One pass of the loop; false when it is time to quit.
  bool frame();
  // Closes everything (the preferences are flushed) and returns the exit status.
  int quit();

  Engine& engine() { return session_->engine(); }
  Session& session() { return *session_; }
  App& app() { return *app_; }
  SdlHost& host() { return *host_; }

  // Synthetic input through SDL's own event queue, in window coordinates.
  enum class Window { minimized, restored, hidden, shown };
  void pushMouse(PointerEvent::Kind kind, float x, float y);
  void pushFinger(PointerEvent::Kind kind, std::int64_t finger, float x, float y);
  void pushWindow(Window change);
  void pushBackground(bool entering);
  void pushQuit();
  void pushKey(AppEvent::Key key);  // the developer keys: F1, F5, F12
  // Where a world point shows, in window coordinates.
  Vec3 windowPoint(const Vec3& world);

 private:
  std::unique_ptr<DeferredAudio> audio_;
  std::unique_ptr<RasterCache> cache_;
  std::unique_ptr<RasterQueue> rasters_;
  std::unique_ptr<SdlHost> host_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<App> app_;
  int status_ = 0;
};

}  // namespace loaf
