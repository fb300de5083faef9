#include "platform/backends/sdl/art.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#include <sys/resource.h>
#endif

#include "platform/engine/file_read.hpp"

namespace loaf {
namespace {

// The value of attribute `name` inside the tag text, or "".
std::string attribute(const std::string& tag, const std::string& name) {
  std::size_t at = 0;
  while ((at = tag.find(name, at)) != std::string::npos) {
    const bool startsWord = at > 0 && (std::isspace(static_cast<unsigned char>(tag[at - 1])) != 0);
    std::size_t i = at + name.size();
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (startsWord && i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char quote = tag[i];
        const std::size_t end = tag.find(quote, i + 1);
        if (end != std::string::npos) return tag.substr(i + 1, end - i - 1);
      }
    }
    at += name.size();
  }
  return {};
}

// A length such as "120" or "120px"; 0 when it is not a plain number of user units.
float length(const std::string& s) {
  if (s.empty()) return 0;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (end == s.c_str()) return 0;
  const std::string unit(end);
  return (unit.empty() || unit == "px") && std::isfinite(v) ? v : 0.0f;
}

bool nameChar(char c) {
  return !std::isspace(static_cast<unsigned char>(c)) && c != '=' && c != '/' && c != '>';
}

// How many numbers an attribute's value holds, read as SVG reads path data: "1.5.5" is two, "1e2" one.
std::size_t numbersIn(std::string_view v) {
  std::size_t n = 0;
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i;
    return i > from;
  };
  while (i < v.size()) {
    const bool starts =
        std::isdigit(static_cast<unsigned char>(v[i])) ||
        (v[i] == '.' && i + 1 < v.size() && std::isdigit(static_cast<unsigned char>(v[i + 1])));
    if (!starts) {
      ++i;
      continue;
    }
    digits();
    if (i < v.size() && v[i] == '.') {
      ++i;
      digits();
    }
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
      const std::size_t at = i++;
      if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
      if (!digits()) i = at + 1;
    }
    ++n;
  }
  return n;
}

}  // namespace

ArtComplexity svgComplexity(const std::string& text) {
  ArtComplexity c;
  std::size_t numbers = 0;
  const std::size_t end = text.size();
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] != '<' || i + 1 >= end || !std::isalpha(static_cast<unsigned char>(text[i + 1]))) continue;
    std::size_t at = i + 1;
    while (at < end && nameChar(text[at])) ++at;
    ++c.elements;
    if (text.compare(i + 1, at - i - 1, "stop") == 0) ++c.stops;
    // The attributes, up to the end of the tag.
    while (at < end && text[at] != '>') {
      if (!nameChar(text[at])) {
        ++at;
        continue;
      }
      const std::size_t name = at;
      while (at < end && nameChar(text[at])) ++at;
      const std::string_view attr(text.data() + name, at - name);
      while (at < end && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
      if (at >= end || text[at] != '=') continue;
      ++at;
      while (at < end && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
      if (at >= end || (text[at] != '"' && text[at] != '\'')) continue;
      const char quote = text[at];
      const std::size_t close = text.find(quote, at + 1);
      const std::size_t stop = close == std::string::npos ? end : close;
      if (attr == "d" || attr == "points")
        numbers += numbersIn(std::string_view(text).substr(at + 1, stop - at - 1));
      at = stop == end ? end : stop + 1;
    }
    i = at == end ? end : at;
  }
  c.points = numbers / 2;
  return c;
}

bool svgExtent(const std::string& text, ArtExtent& out) {
  const std::size_t open = text.find("<svg");
  if (open == std::string::npos) return false;
  const std::size_t close = text.find('>', open);
  if (close == std::string::npos) return false;
  const std::string tag = text.substr(open, close - open);
  std::string box = attribute(tag, "viewBox");
  std::replace(box.begin(), box.end(), ',', ' ');
  std::istringstream in(box);
  float x = 0, y = 0, w = 0, h = 0;
  if (in >> x >> y >> w >> h && w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h)) {
    out = {w, h};
    return true;
  }
  w = length(attribute(tag, "width"));
  h = length(attribute(tag, "height"));
  if (w > 0 && h > 0) {
    out = {w, h};
    return true;
  }
  return false;
}

int rasterStep(float pixels) {
  constexpr int kStep = 64;
  constexpr int kMax = 4096;
  if (!(pixels > 0.0f)) return kStep;
  const float clamped = std::min(pixels, static_cast<float>(kMax));
  const int steps = static_cast<int>(std::ceil(clamped / kStep - 1e-4f));
  return std::clamp(steps * kStep, kStep, kMax);
}

bool isSvgFile(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".svg";
}

bool readArt(const std::string& path, ArtSource& out, std::string& error) {
  out = ArtSource{};
  out.path = path;
  out.svg = isSvgFile(path);
  // Far beyond any drawing the game has.
  constexpr std::size_t kMaxArtBytes = 16 << 20;
  if (!readRegularFile(path, kMaxArtBytes, out.data, error)) return false;
  if (out.data.empty()) {
    error = "the file is empty";
    return false;
  }
  if (out.svg && !svgExtent(out.data, out.extent)) {
    error = "not an SVG drawing with a viewBox or a width and height";
    return false;
  }
  if (out.svg) {
    // Refused here, before any of it is rasterized: a drawing this rich would hold the game up for
    // seconds or minutes, a frame at a time.
    const ArtComplexity c = svgComplexity(out.data);
    auto tooMany = [&](std::size_t n, std::size_t most, const char* what) {
      error = "has " + std::to_string(n) + " " + what + ", more than the " + std::to_string(most) +
              " a drawing may have";
      return false;
    };
    if (c.elements > kMaxArtElements) return tooMany(c.elements, kMaxArtElements, "elements");
    if (c.stops > kMaxArtStops) return tooMany(c.stops, kMaxArtStops, "gradient stops");
    if (c.points > kMaxArtPoints) return tooMany(c.points, kMaxArtPoints, "points in its paths");
  }
  return true;
}

SDL_Surface* rasterize(ArtSource& art, int longSide, std::string& error) {
  SDL_RWops* rw = SDL_RWFromConstMem(art.data.data(), static_cast<int>(art.data.size()));
  if (!rw) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_Surface* s = nullptr;
  if (art.svg) {
    const bool wide = art.extent.width >= art.extent.height;
    s = IMG_LoadSizedSVG_RW(rw, wide ? longSide : 0, wide ? 0 : longSide);
  } else {
    s = IMG_Load_RW(rw, 0);
  }
  SDL_RWclose(rw);
  if (!s) {
    error = IMG_GetError();
    return nullptr;
  }
  if (s->w <= 0 || s->h <= 0) {
    SDL_FreeSurface(s);
    error = "the picture has no pixels";
    return nullptr;
  }
  if (!art.svg) art.extent = {static_cast<float>(s->w), static_cast<float>(s->h)};
  // Drawings come out as 32-bit RGBA already; make sure of it for every picture.
  if (s->format->format != SDL_PIXELFORMAT_RGBA32) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!converted) {
      error = SDL_GetError();
      return nullptr;
    }
    s = converted;
  }
  return s;
}

int rasterKey(const ArtSource& art, float pixelWidth, float pixelHeight) {
  if (!art.svg) return 0;
  // The drawing keeps its shape when rasterized; it must cover the drawn size on both sides.
  const ArtExtent& e = art.extent;
  const float perUnit = std::max(pixelWidth / e.width, pixelHeight / e.height);
  const float pixels = std::max(e.width, e.height) * perUnit;
  if (!(pixels > 0.0f)) return 1;
  return std::clamp(static_cast<int>(std::lround(std::min(pixels, 4096.0f))), 1, 4096);
}

bool rasterizeArt(ArtSource& art, int longSide, RasterImage& out, std::string& error) {
  out = RasterImage{};
  SDL_Surface* s = rasterize(art, longSide, error);
  if (!s) return false;
  out = finishedRaster(art, longSide, s);
  return true;
}

RasterImage finishedRaster(const ArtSource& art, int longSide, SDL_Surface* s) {
  RasterImage out;
  out.surface = s;
  out.width = s->w;
  out.height = s->h;
  if (art.svg) {
    const ArtExtent& e = art.extent;
    const float k = static_cast<float>(longSide) / std::max(e.width, e.height);
    out.width = std::clamp(static_cast<int>(std::lround(e.width * k)), 1, s->w);
    out.height = std::clamp(static_cast<int>(std::lround(e.height * k)), 1, s->h);
  }
  bool opaque = true;
  if (SDL_LockSurface(s) == 0) {
    for (int y = 0; y < out.height && opaque; ++y) {
      const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
      for (int x = 0; x < out.width; ++x) {
        if (row[x * 4 + 3] != 255) {
          opaque = false;
          break;
        }
      }
    }
    SDL_UnlockSurface(s);
  } else {
    opaque = false;
  }
  out.opaque = opaque;
  return out;
}

// ---- Rasters made a band at a time ----

namespace {

// The attributes of the tag text `tag` (from its name to its '>'), each as name and the span of the
// whole attribute (name, '=' and quoted value) in the tag.
struct TagAttribute {
  std::string name;
  std::size_t from = 0, to = 0;
};
std::vector<TagAttribute> tagAttributes(const std::string& tag) {
  std::vector<TagAttribute> out;
  std::size_t at = 1;
  while (at < tag.size() && nameChar(tag[at])) ++at;  // the tag's own name
  while (at < tag.size()) {
    if (!nameChar(tag[at])) {
      ++at;
      continue;
    }
    const std::size_t from = at;
    while (at < tag.size() && nameChar(tag[at])) ++at;
    TagAttribute a{tag.substr(from, at - from), from, at};
    while (at < tag.size() && std::isspace(static_cast<unsigned char>(tag[at]))) ++at;
    if (at < tag.size() && tag[at] == '=') {
      ++at;
      while (at < tag.size() && std::isspace(static_cast<unsigned char>(tag[at]))) ++at;
      if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) {
        const std::size_t end = tag.find(tag[at], at + 1);
        at = end == std::string::npos ? tag.size() : end + 1;
      }
    }
    a.to = at;
    out.push_back(std::move(a));
  }
  return out;
}

// The drawing's root tag and its viewBox, when its bands can be drawn on their own: a viewBox, a width
// and height that are the viewBox's own (or none), and no lengths in percent, which would be read
// against each band's narrowed view instead of the whole.
struct BandSource {
  std::size_t open = 0, close = 0;  // the root tag: from "<svg" to its '>'
  float x = 0, y = 0, w = 0, h = 0;
};
bool bandSource(const ArtSource& art, BandSource& out) {
  if (!art.svg || art.data.find('%') != std::string::npos) return false;
  const std::string& text = art.data;
  out.open = text.find("<svg");
  if (out.open == std::string::npos) return false;
  out.close = text.find('>', out.open);
  if (out.close == std::string::npos || text[out.close - 1] == '/') return false;
  const std::string tag = text.substr(out.open, out.close - out.open);
  std::string box = attribute(tag, "viewBox");
  std::replace(box.begin(), box.end(), ',', ' ');
  std::istringstream in(box);
  if (!(in >> out.x >> out.y >> out.w >> out.h) || !(out.w > 0) || !(out.h > 0) || !std::isfinite(out.w) ||
      !std::isfinite(out.h) || !std::isfinite(out.x) || !std::isfinite(out.y))
    return false;
  const std::string width = attribute(tag, "width"), height = attribute(tag, "height");
  if (!width.empty() && length(width) != out.w) return false;
  if (!height.empty() && length(height) != out.h) return false;
  return true;
}

// The document with its view narrowed to [from, from + size) user units along the cut, the other way
// whole: the same drawing, at the same scale, over a band of it.
std::string bandDocument(const ArtSource& art, const BandSource& b, bool rows, double from, double size) {
  const std::string& text = art.data;
  const std::string tag = text.substr(b.open, b.close - b.open);
  std::string kept = "<svg";
  std::size_t at = 4;
  for (const TagAttribute& a : tagAttributes(tag)) {
    kept += tag.substr(at, a.from - at);
    at = a.to;
    if (a.name == "viewBox" || a.name == "width" || a.name == "height" || a.name == "preserveAspectRatio")
      continue;
    kept += tag.substr(a.from, a.to - a.from);
  }
  kept += tag.substr(at);
  char view[200];
  const double x = rows ? b.x : b.x + from, y = rows ? b.y + from : b.y;
  // The long side keeps its own numbers, so that the rasterizer's scale is the whole drawing's.
  char wide[32], high[32];
  if (rows) {
    std::snprintf(wide, sizeof wide, "%.9g", static_cast<double>(b.w));
    std::snprintf(high, sizeof high, "%.9g", size);
  } else {
    std::snprintf(wide, sizeof wide, "%.9g", size);
    std::snprintf(high, sizeof high, "%.9g", static_cast<double>(b.h));
  }
  std::snprintf(view, sizeof view, " viewBox=\"%.9g %.9g %s %s\" width=\"%s\" height=\"%s\"", x, y, wide,
                high, wide, high);
  return text.substr(0, b.open) + kept + view + text.substr(b.close);
}

// The rasterizer's own scale and raster size for the whole drawing at `longSide` (see rasterize).
void wholeRaster(const BandSource& b, int longSide, bool rows, float& scale, int& width, int& height) {
  scale = static_cast<float>(longSide) / (rows ? b.w : b.h);
  width = static_cast<int>(std::ceil(b.w * scale));
  height = static_cast<int>(std::ceil(b.h * scale));
}

}  // namespace

bool bandLayout(const ArtSource& art, int longSide, RasterBands& out) {
  BandSource b;
  if (!bandSource(art, b) || longSide < 1) return false;
  out.rows = art.extent.width >= art.extent.height;
  float scale = 0;
  wholeRaster(b, longSide, out.rows, scale, out.width, out.height);
  return out.width >= 1 && out.height >= 1;
}

bool rasterizeBand(const ArtSource& art, int longSide, int from, int to, SDL_Surface* into,
                   std::string& error) {
  BandSource b;
  RasterBands layout;
  if (!bandSource(art, b) || !bandLayout(art, longSide, layout) || !into || into->w != layout.width ||
      into->h != layout.height || into->format->format != SDL_PIXELFORMAT_RGBA32) {
    error = "the drawing cannot be drawn in bands";
    return false;
  }
  const bool rows = layout.rows;
  const int length = rows ? layout.height : layout.width;
  from = std::clamp(from, 0, length);
  to = std::clamp(to, from, length);
  if (from == to) return true;
  float scale = 0;
  int w = 0, h = 0;
  wholeRaster(b, longSide, rows, scale, w, h);
  // Two lines more before the band and one after: the rasterizer gives a clear pixel the colour of its
  // painted neighbours (skipping the first line of its picture), and a band's edge pixels must have
  // theirs as the whole picture has them.
  const int first = std::max(0, from - 2), last = std::min(length, to + 1);
  const double unitsPerPixel = static_cast<double>(rows ? b.w : b.h) / longSide;
  const std::string doc = bandDocument(art, b, rows, first * unitsPerPixel, (last - first) * unitsPerPixel);
  SDL_RWops* rw = SDL_RWFromConstMem(doc.data(), static_cast<int>(doc.size()));
  if (!rw) {
    error = SDL_GetError();
    return false;
  }
  SDL_Surface* band = IMG_LoadSizedSVG_RW(rw, rows ? longSide : 0, rows ? 0 : longSide);
  SDL_RWclose(rw);
  if (!band) {
    error = IMG_GetError();
    return false;
  }
  const int skip = from - first, count = to - from;
  const bool fits =
      band->format->format == SDL_PIXELFORMAT_RGBA32 &&
      (rows ? band->w == w && band->h >= skip + count : band->h == h && band->w >= skip + count);
  if (!fits) {
    SDL_FreeSurface(band);
    error = "a band of the drawing came out at another size";
    return false;
  }
  const auto* src = static_cast<const Uint8*>(band->pixels);
  auto* dst = static_cast<Uint8*>(into->pixels);
  if (rows) {
    for (int y = 0; y < count; ++y) {
      std::memcpy(dst + static_cast<std::ptrdiff_t>(from + y) * into->pitch,
                  src + static_cast<std::ptrdiff_t>(skip + y) * band->pitch, static_cast<std::size_t>(w) * 4);
    }
  } else {
    for (int y = 0; y < h; ++y) {
      std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * into->pitch + static_cast<std::ptrdiff_t>(from) * 4,
                  src + static_cast<std::ptrdiff_t>(y) * band->pitch + static_cast<std::ptrdiff_t>(skip) * 4,
                  static_cast<std::size_t>(count) * 4);
    }
  }
  SDL_FreeSurface(band);
  return true;
}

// ---- Drawings shown in part ----

bool croppable(const ArtSource& art) {
  BandSource b;
  return bandSource(art, b);
}

bool cropFor(const ArtSource& art, int longSide, double shownFrom, double shownTo, ArtCrop& out) {
  // Below this a whole raster costs too little to be worth a raster of its own per part shown.
  constexpr long kWorthCutting = 256 * 1024;
  // Each side a little beyond what shows (the rasterizer's edge pixels differ from the whole
  // picture's), rounded out so that a part shown a pixel further along is the same cut.
  constexpr int kMargin = 2, kStep = 16;
  const ArtExtent& e = art.extent;
  if (!art.svg || longSide < 1 || !(e.width > 0) || !(e.height > 0)) return false;
  if (!(shownFrom >= 0) || !(shownTo <= 1) || !(shownFrom < shownTo)) return false;
  const double scale = longSide / static_cast<double>(std::max(e.width, e.height));
  const double drawn = e.width * scale;
  const int columns = static_cast<int>(std::ceil(drawn));
  const int rows = static_cast<int>(std::ceil(e.height * scale));
  if (static_cast<long>(columns) * rows < kWorthCutting) return false;
  const int from = std::max(0, static_cast<int>(std::floor((shownFrom * drawn - kMargin) / kStep)) * kStep);
  const int to = std::min(columns, static_cast<int>(std::ceil((shownTo * drawn + kMargin) / kStep)) * kStep);
  // Most of it in sight: the whole raster, which serves wherever it moves.
  if (to <= from || 10 * (to - from) > 9 * columns) return false;
  out = ArtCrop{from, to, drawn};
  return true;
}

bool cropArt(const ArtSource& whole, int longSide, const ArtCrop& crop, ArtSource& out, int& cropKey) {
  BandSource b;
  if (!bandSource(whole, b) || longSide < 1 || crop.to <= crop.from || !(crop.drawn > 0)) return false;
  const double unitsPerPixel = static_cast<double>(std::max(b.w, b.h)) / longSide;
  const double from = crop.from * unitsPerPixel;
  // The last column ends where the drawing does.
  const double size = (std::min(static_cast<double>(crop.to), crop.drawn) - crop.from) * unitsPerPixel;
  if (!(size > 0)) return false;
  out = ArtSource{};
  out.path = whole.path + " (columns " + std::to_string(crop.from) + " to " + std::to_string(crop.to) + ")";
  out.data = bandDocument(whole, b, false, from, size);
  out.svg = true;
  out.extent = {static_cast<float>(size), b.h};
  cropKey = std::clamp(
      static_cast<int>(std::lround(std::max(size, static_cast<double>(b.h)) / unitsPerPixel)), 1, 4096);
  return true;
}

std::string cropName(const std::string& art, int longSide, const ArtCrop& crop) {
  return art + "#" + std::to_string(longSide) + ":" + std::to_string(crop.from) + "-" +
         std::to_string(crop.to);
}

namespace {

// Pixels of rasters being made or made and not yet taken: a background's worth, so that the next
// scene's pictures are made one large one at a time (small ones beside it) rather than all at once
// while the frame has not yet taken the first.
constexpr long kHeldPixels = 1600 * 1000;

// The cores this process may run on (taskset and cgroups limit them), not all the machine has.
int usableCores() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// A worker yields to the game's thread: on one core it works in the time the frame leaves over, and
// only takes a small share while the game is busy.
void lowerPriority() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
}

}  // namespace

RasterQueue::RasterQueue(int threads) {
  // Two at most: the first frame's background on one, its small pictures on the other; after that
  // the large rasters are made one at a time anyway (kHeldPixels).
  if (threads == 0) threads = std::clamp(usableCores() - 1, 1, 2);
  // The workers start with the first raster wanted, not here: until a process starts its second
  // thread the C library skips the locking in malloc and stdio, and what comes before the first frame
  // (loading the scene, SDL's video, which reads the X input method's tables a character at a time)
  // takes a good part longer with threads about, on one core most of all.
  threadsToStart_ = std::max(threads, 0);
}

void RasterQueue::startThreads() {
  const int threads = threadsToStart_;
  threadsToStart_ = 0;
  // Where no thread can be had (a browser page without workers) the game's thread does the work in
  // slices (work()).
  try {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
  }
}

RasterQueue::~RasterQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& t : threads_) t.join();
  for (auto& [key, job] : jobs_) drop(*job);
}

void RasterQueue::drop(Job& job) {
  if (job.done && job.image.surface) SDL_FreeSurface(job.image.surface);
  job.image.surface = nullptr;
  if (job.partial) SDL_FreeSurface(job.partial);
  job.partial = nullptr;
}

void RasterQueue::want(const std::string& art, const ArtSource& source, int longSide,
                       const RasterCache* cache) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Key key{art, longSide};
    if (jobs_.contains(key)) return;
    auto job = std::make_shared<Job>();
    job->source = source;
    job->cache = cache && cache->enabled() ? cache : nullptr;
    const ArtExtent& e = source.extent;
    const double shape =
        e.width > 0 && e.height > 0 ? std::min(e.width, e.height) / std::max(e.width, e.height) : 1.0;
    job->pixels = static_cast<long>(static_cast<double>(longSide) * longSide * shape);
    jobs_.emplace(key, job);
    todo_.emplace_back(std::move(key), std::move(job));
    if (threadsToStart_ > 0) startThreads();
  }
  queued_.notify_one();
}

bool RasterQueue::wanted(const std::string& art, int longSide) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.contains(Key{art, longSide});
}

std::vector<std::pair<std::string, int>> RasterQueue::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::pair<std::string, int>> out;
  for (const auto& [key, job] : jobs_) out.push_back(key);
  return out;
}

bool RasterQueue::take(const std::string& art, int longSide, RasterImage& out, std::string& error) {
  std::unique_lock<std::mutex> lock(mutex_);
  const Key key{art, longSide};
  auto it = jobs_.find(key);
  if (it == jobs_.end()) return false;
  std::shared_ptr<Job> job = it->second;
  jobs_.erase(it);
  if (!job->started) {
    std::erase_if(todo_, [&job](const auto& entry) { return entry.second == job; });
    lock.unlock();
    make(*job, longSide, out, error);
    return true;
  }
  if (sliced() && !job->done) {
    // Begun in bands and needed now: the rest of it at once.
    if (current_.second == job) current_ = {};
    advance(*job, longSide, 0);
  }
  ready_.wait(lock, [&job] { return job->done; });
  out = job->image;
  error = job->error;
  handedOut(*job);
  return true;
}

void RasterQueue::handedOut(const Job& job) {
  held_ -= job.pixels;
  queued_.notify_all();
}

std::deque<std::pair<RasterQueue::Key, std::shared_ptr<RasterQueue::Job>>>::iterator RasterQueue::pickable() {
  if (held_ <= 0) return todo_.begin();
  return std::find_if(todo_.begin(), todo_.end(),
                      [this](const auto& entry) { return held_ + entry.second->pixels <= kHeldPixels; });
}

bool RasterQueue::takeIfReady(const std::string& art, int longSide, RasterImage& out, std::string& error,
                              bool& gone) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = jobs_.find(Key{art, longSide});
  gone = it == jobs_.end();
  if (gone || !it->second->done) return false;
  out = it->second->image;
  error = it->second->error;
  handedOut(*it->second);
  jobs_.erase(it);
  return true;
}

bool RasterQueue::cancel(const std::string& art, int longSide) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = jobs_.find(Key{art, longSide});
  if (it == jobs_.end()) return true;
  std::shared_ptr<Job> job = it->second;
  if (job->started) {
    if (!sliced()) return false;
    if (current_.second == job) current_ = {};
    drop(*job);
    handedOut(*job);
  }
  jobs_.erase(it);
  std::erase_if(todo_, [&job](const auto& entry) { return entry.second == job; });
  return true;
}

namespace {

// Below this many pixels a raster is made whole even without threads: it takes a few milliseconds.
constexpr long kWholePixels = 256 * 1024;
// The fewest rows or columns a band has, so that the drawing's parse, made for each band, stays a small
// part of the work.
constexpr int kLeastBand = 16;

double secondsNow() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

bool RasterQueue::advance(Job& job, int longSide, double seconds) {
  if (job.done) return true;
  if (!job.partial) {
    job.started = true;
    const bool cut = job.pixels > kWholePixels &&
                     !(job.cache && job.cache->load(job.source, longSide, job.image)) &&
                     bandLayout(job.source, longSide, job.bands);
    if (job.image.surface) {
      job.done = true;
      return true;
    }
    if (!cut) {
      const double from = secondsNow();
      make(job, longSide, job.image, job.error);
      if (job.image.surface) {
        const long pixels = static_cast<long>(job.image.surface->w) * job.image.surface->h;
        secondsPerPixel_ = (secondsNow() - from) / static_cast<double>(std::max(1L, pixels));
      }
      job.done = true;
      return true;
    }
    job.partial =
        SDL_CreateRGBSurfaceWithFormat(0, job.bands.width, job.bands.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!job.partial) {
      job.error = SDL_GetError();
      job.done = true;
      return true;
    }
    job.next = 0;
  }
  const int length = job.bands.length();
  const int across = job.bands.rows ? job.bands.width : job.bands.height;
  int lines = length - job.next;
  if (seconds > 0) {
    const double perLine = job.secondsPerLine > 0 ? job.secondsPerLine : secondsPerPixel_ * across;
    lines = std::clamp(static_cast<int>(seconds / std::max(perLine, 1e-9)), kLeastBand,
                       std::max(kLeastBand, lines));
  }
  const double from = secondsNow();
  const bool drawn = rasterizeBand(job.source, longSide, job.next, job.next + lines, job.partial, job.error);
  const int done = std::min(lines, length - job.next);
  job.secondsPerLine = (secondsNow() - from) / std::max(1, done);
  secondsPerPixel_ = job.secondsPerLine / std::max(1, across);
  job.next += done;
  if (!drawn) {
    SDL_FreeSurface(job.partial);
    job.partial = nullptr;
    job.done = true;
    return true;
  }
  if (job.next < length) return false;
  job.image = finishedRaster(job.source, longSide, job.partial);
  job.partial = nullptr;
  if (job.cache) job.cache->save(job.source, longSide, job.image);
  job.done = true;
  return true;
}

void RasterQueue::work(double seconds) {
  if (!sliced()) return;
  const double until = secondsNow() + seconds;
  std::lock_guard<std::mutex> lock(mutex_);
  for (double left = seconds; left > 0; left = until - secondsNow()) {
    if (!current_.second) {
      const auto it = pickable();
      if (it == todo_.end()) return;
      current_ = std::move(*it);
      todo_.erase(it);
      held_ += current_.second->pixels;
    }
    if (advance(*current_.second, current_.first.second, left)) current_ = {};
  }
}

void RasterQueue::work() {
  lowerPriority();
  for (;;) {
    std::pair<Key, std::shared_ptr<Job>> next;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || pickable() != todo_.end(); });
      if (stopping_) return;
      const auto it = pickable();
      next = std::move(*it);
      todo_.erase(it);
      next.second->started = true;
      held_ += next.second->pixels;
    }
    Job& job = *next.second;
    RasterImage image;
    std::string error;
    make(job, next.first.second, image, error);
#if defined(__GLIBC__)
    // A drawing's parse leaves its blocks free in this thread's own heap, which the C library keeps
    // from the system until asked; the thread asks, off the game's thread, after each raster.
    malloc_trim(0);
#endif
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job.image = image;
      job.error = std::move(error);
      job.done = true;
    }
    ready_.notify_all();
  }
}

void RasterQueue::make(Job& job, int longSide, RasterImage& out, std::string& error) {
  out = RasterImage{};
  error.clear();
  if (job.cache && job.cache->load(job.source, longSide, out)) return;
  if (rasterizeArt(job.source, longSide, out, error) && job.cache) job.cache->save(job.source, longSide, out);
}

// ---- The raster cache ----

namespace {

constexpr char kCacheMagic[8] = {'L', 'O', 'A', 'F', 'R', 'A', 'S', '1'};
constexpr std::size_t kCacheHeader = sizeof kCacheMagic + 5 * 4 + 1;

std::uint64_t fnv1a(std::uint64_t h, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The drawing's contents, the size and the rasterizer that made it: a new SDL_image draws anew.
std::uint32_t cacheKey(const ArtSource& art, int longSide, std::uint64_t& hash) {
  hash = fnv1a(1469598103934665603ull, art.data.data(), art.data.size());
  const SDL_version* v = IMG_Linked_Version();
  const std::uint32_t version = (static_cast<std::uint32_t>(v->major) << 16) | (v->minor << 8) | v->patch;
  hash = fnv1a(hash, &version, sizeof version);
  hash = fnv1a(hash, &longSide, sizeof longSide);
  return version;
}

void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
std::uint32_t get32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

}  // namespace

RasterCache::RasterCache(std::string dir) : dir_(std::move(dir)) {}

std::string RasterCache::defaultDir() {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
  std::string base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    base = std::string(home) + "/.cache";
  }
  return base.empty() ? std::string() : base + "/field-to-loaf/rasters";
#else
  return {};
#endif
}

std::string RasterCache::file(const ArtSource& art, int longSide) const {
  std::uint64_t hash = 0;
  cacheKey(art, longSide, hash);
  char name[40];
  std::snprintf(name, sizeof name, "%016llx.raster", static_cast<unsigned long long>(hash));
  return dir_ + "/" + name;
}

bool RasterCache::holds(const ArtSource& art, int longSide) const {
  std::error_code ec;
  return enabled() && art.svg && std::filesystem::is_regular_file(file(art, longSide), ec);
}

bool RasterCache::load(const ArtSource& art, int longSide, RasterImage& out) const {
  if (!enabled() || !art.svg) return false;
  std::ifstream in(file(art, longSide), std::ios::binary);
  if (!in) return false;
  char header[kCacheHeader];
  if (!in.read(header, sizeof header) || std::memcmp(header, kCacheMagic, sizeof kCacheMagic) != 0)
    return false;
  const char* p = header + sizeof kCacheMagic;
  const std::uint32_t w = get32(p), h = get32(p + 4), coveredW = get32(p + 8), coveredH = get32(p + 12);
  const std::uint32_t side = get32(p + 16);
  const bool opaque = p[20] != 0;
  if (w < 1 || h < 1 || w > 4096 || h > 4096 || coveredW < 1 || coveredH < 1 || coveredW > w ||
      coveredH > h || side != static_cast<std::uint32_t>(longSide))
    return false;
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h), 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  bool whole = true;
  for (std::uint32_t y = 0; y < h && whole; ++y) {
    whole = static_cast<bool>(
        in.read(static_cast<char*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch, w * 4));
  }
  // Nothing may follow: a file of another length is not one this game wrote.
  if (!whole || in.peek() != std::char_traits<char>::eof()) {
    SDL_FreeSurface(s);
    return false;
  }
  out = RasterImage{s, static_cast<int>(coveredW), static_cast<int>(coveredH), opaque};
  return true;
}

void RasterCache::save(const ArtSource& art, int longSide, const RasterImage& image) const {
  if (!enabled() || !art.svg || !image.surface || image.surface->format->format != SDL_PIXELFORMAT_RGBA32)
    return;
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) return;
  const SDL_Surface* s = image.surface;
  std::string header(kCacheMagic, sizeof kCacheMagic);
  put32(header, static_cast<std::uint32_t>(s->w));
  put32(header, static_cast<std::uint32_t>(s->h));
  put32(header, static_cast<std::uint32_t>(image.width));
  put32(header, static_cast<std::uint32_t>(image.height));
  put32(header, static_cast<std::uint32_t>(longSide));
  header.push_back(image.opaque ? 1 : 0);
  // Written aside and moved in place, so that another copy of the game never reads half a file.
  const std::string target = file(art, longSide);
  const std::string part =
      target + "." + std::to_string(static_cast<unsigned long>(SDL_ThreadID())) + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    for (int y = 0; y < s->h && out; ++y) {
      out.write(static_cast<const char*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
                static_cast<std::streamsize>(s->w) * 4);
    }
    if (!out) {
      out.close();
      std::filesystem::remove(part, ec);
      return;
    }
  }
  std::filesystem::rename(part, target, ec);
  if (ec) std::filesystem::remove(part, ec);
}

void RasterCache::keepOnly(const std::vector<std::pair<const ArtSource*, int>>& kept) const {
  if (!enabled()) return;
  std::set<std::string> names;
  for (const auto& [art, side] : kept)
    names.insert(std::filesystem::path(file(*art, side)).filename().string());
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > 7 && name.compare(name.size() - 7, 7, ".raster") == 0 && !names.contains(name)) {
      std::error_code gone;
      std::filesystem::remove(it->path(), gone);
    }
  }
}

bool checkArt(const std::string& path, int longSide, int& width, int& height, std::string& error) {
  ArtSource art;
  if (!readArt(path, art, error)) return false;
  SDL_Surface* s = rasterize(art, longSide, error);
  if (!s) return false;
  width = s->w;
  height = s->h;
  // A drawing that parses but paints nothing at all is as good as broken.
  bool painted = false;
  if (SDL_LockSurface(s) == 0) {
    for (int y = 0; y < s->h && !painted; ++y) {
      const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
      for (int x = 0; x < s->w; ++x) {
        if (row[x * 4 + 3] != 0) {
          painted = true;
          break;
        }
      }
    }
    SDL_UnlockSurface(s);
  }
  SDL_FreeSurface(s);
  if (!painted) {
    error = "the drawing paints nothing";
    return false;
  }
  return true;
}

}  // namespace loaf
