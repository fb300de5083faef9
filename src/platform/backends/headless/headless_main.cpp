#include "platform/backends/headless/headless_main.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/backends/headless/autoplay.hpp"
#include "platform/backends/headless/monkey.hpp"
#include "platform/backends/headless/scenario.hpp"
#include "platform/backends/sdl/sdl_main.hpp"
#include "platform/cli.hpp"
#include "platform/engine/session.hpp"

namespace loaf {
namespace {

// A script read straight from a file descriptor (a file, or stdin), blocking as a pipe needs. A read
// that fails throws, so that the scenario reports it rather than take it for the script's end.
class ScriptSource : public std::streambuf {
 public:
  explicit ScriptSource(int fd) : fd_(fd) {}
  ~ScriptSource() override {
    if (fd_ > 2) ::close(fd_);
  }
  ScriptSource(const ScriptSource&) = delete;
  ScriptSource& operator=(const ScriptSource&) = delete;

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
      const ssize_t n = ::read(fd_, buf_, sizeof buf_);
      if (n > 0) {
        setg(buf_, buf_, buf_ + n);
        return traits_type::to_int_type(*gptr());
      }
      if (n == 0) return traits_type::eof();
      if (errno != EINTR) throw std::runtime_error(std::strerror(errno));
    }
  }

 private:
  int fd_;
  char buf_[4096];
};

// Opens the script the command line names ("-": stdin); null with `problem` when there is none to read.
std::unique_ptr<ScriptSource> openScript(const std::string& name, std::string& problem) {
  struct stat st {};
  if (name == "-") {
    if (::fstat(0, &st) != 0) return problem = "stdin: is closed, so there is no script to read", nullptr;
    if (S_ISDIR(st.st_mode)) return problem = "stdin: is a folder, not a script", nullptr;
    return std::make_unique<ScriptSource>(0);
  }
  if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return problem = name + ": is a folder, not a script", nullptr;
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return problem = name + ": cannot open the script", nullptr;
  return std::make_unique<ScriptSource>(fd);
}

}  // namespace

int runHeadless(const Options& o, const char* argv0, const GameRegistration& game) {
  SessionConfig config;
  config.registerGame = game;
  config.assetsDir = findAssetsDir(argv0);
  config.settingsFile = o.settingsFile;
  // A headless run is a test of the game, not a game of the player's: it starts from no choices at all
  // and keeps none, unless it is given a file of its own.
  config.prefsFile = o.prefsFile.value_or("");
  config.ads = o.ads;
  config.seed = runSeeds(o).seed;
  config.fps = o.fps;
  config.viewportWidth = o.width;
  config.viewportHeight = o.height;
  config.headless = true;
  // Past a file-size limit a write fails (and is reported) instead of the system killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
  std::unique_ptr<Session> session;
  try {
    session = std::make_unique<Session>(config);
  } catch (const SessionError& e) {
    std::fprintf(stderr, "loaf: %s\n", e.what());
    return 2;
  }
  Engine& engine = session->engine();
  std::ostream& out = std::cout;
  if (o.trace) {
    engine.trace().addListener([](const std::string& line) { std::cout << line << '\n'; });
  }
  std::string loadError;
  engine.onLoadError = [&loadError](const std::string& message) {
    if (loadError.empty()) loadError = message;
  };
  // A mistake in scene code fails the run once the frame it happened in is over.
  std::vector<std::string> faults;
  engine.onFault = [&faults](const std::string& message) { faults.push_back(message); };
  auto reportFaults = [&faults] {
    for (const std::string& f : faults) std::fprintf(stderr, "loaf: fault: %s\n", f.c_str());
    return 1;
  };

  engine.trace().setScene(o.scene);
  engine.trace().emit("load", o.scene);
  std::string error;
  if (!engine.loadNow(o.scene, &error)) {
    std::fprintf(stderr, "loaf: %s\n", error.c_str());
    return 2;
  }

  Scenario sc(engine, out);
  sc.setScreenshot(
      [&engine](const std::string& file, std::string& why) { return renderToPng(engine, file, why); });
  if (o.untilTime) sc.setUntilTime(*o.untilTime);
  sc.stopRequested = [&loadError, &faults] { return !loadError.empty() || !faults.empty(); };
  if (!faults.empty()) return reportFaults();

  int status = 0;
  if (!o.script.empty()) {
    std::string problem;
    const std::unique_ptr<ScriptSource> source = openScript(o.script, problem);
    if (!source) {
      std::fprintf(stderr, "loaf: %s\n", problem.c_str());
      return 2;
    }
    std::istream in(source.get());
    std::string why;
    status = sc.run(in, o.script == "-" ? "stdin" : o.script, why);
    if (status != 0 && loadError.empty() && faults.empty()) std::fprintf(stderr, "loaf: %s\n", why.c_str());
  }
  if (status == 0 && o.monkey) runMonkey(sc, engine, *o.monkey, config.seed);
  if (status == 0 && o.autoplay && !sc.stopped()) {
    const AutoplayResult played = autoplay(sc, engine, *o.autoplay);
    if (played.finished) {
      out << autoplaySummary(played) << '\n';
    } else if (faults.empty() && loadError.empty()) {
      const std::string why = sc.timeUp() ? sc.untilTimeText() + " ended the run in scene " +
                                                std::to_string(engine.currentScene()) + ", in play-through " +
                                                std::to_string(played.playThroughs + 1) + " of " +
                                                std::to_string(*o.autoplay)
                                          : played.problem;
      std::fprintf(stderr, "loaf: autoplay: %s\n", why.c_str());
      status = 1;
    }
  }
  if (status == 0 && o.untilTime && !sc.stopped()) {
    while (!sc.stopped()) sc.step();
  }
  out.flush();
  if (!faults.empty()) return reportFaults();
  if (!loadError.empty()) {
    std::fprintf(stderr, "loaf: %s\n", loadError.c_str());
    return 2;
  }
  return status;
}

}  // namespace loaf
