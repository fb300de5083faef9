// Loading the game's art: SVG drawings rasterized by SDL2_image at the size they are drawn at, PNG
// pictures as they are. Shared by the painter, the asset check and the contact sheet.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct SDL_Surface;

namespace loaf {

// The extent a drawing declares: its viewBox, else its width and height attributes.
struct ArtExtent {
  float width = 0;
  float height = 0;
};
bool svgExtent(const std::string& svgText, ArtExtent& out);

// The long side, in pixels, at which a drawing that covers `pixels` on its long side is rasterized:
// rounded up to a step of 64 so that small changes of scale reuse one raster, and at most 4096.
int rasterStep(float pixels);

bool isSvgFile(const std::string& path);

// One art file's contents, read once.
struct ArtSource {
  std::string path;
  std::string data;
  bool svg = false;
  ArtExtent extent;  // for PNG, filled in when it is first loaded
};
// What a drawing asks of the rasterizer, counted in its text: the elements, the gradient stops, and the
// points of its paths, polylines and polygons (two numbers each). Their time and memory grow with these.
struct ArtComplexity {
  std::size_t elements = 0;
  std::size_t stops = 0;
  std::size_t points = 0;
};
ArtComplexity svgComplexity(const std::string& svgText);
// Several times the richest drawing of the kit's look, and still drawn in well under a second or two at
// the largest raster, whatever the shapes; beyond them a drawing is refused when it is read.
constexpr std::size_t kMaxArtElements = 2000;
constexpr std::size_t kMaxArtStops = 256;
constexpr std::size_t kMaxArtPoints = 5000;

// Reads the file; false with a reason when it is missing, empty, (for SVG) declares no size, or is more
// complex than the limits above.
bool readArt(const std::string& path, ArtSource& out, std::string& error);

// A surface of the art with its long side `longSide` pixels (SVG; PNG comes at its own size), or
// nullptr with a reason. The caller frees it.
SDL_Surface* rasterize(ArtSource& art, int longSide, std::string& error);

// The long side, in whole pixels, of a raster that draws the drawing over `pixelWidth` x `pixelHeight`
// pixel for pixel (0 for PNG, which has one raster at its own size), at most 4096.
int rasterKey(const ArtSource& art, float pixelWidth, float pixelHeight);

// A raster ready to become a texture: the surface, the part of it the drawing covers (the rasterizer
// rounds its size up, so a last row or column may be only partly painted), and whether that part is
// opaque all over, so that it may be drawn without blending.
struct RasterImage {
  SDL_Surface* surface = nullptr;
  int width = 0;
  int height = 0;
  bool opaque = false;
};
bool rasterizeArt(ArtSource& art, int longSide, RasterImage& out, std::string& error);
// The same for a surface made already (`rasterize`'s, or one drawn in bands), which `out` then holds.
RasterImage finishedRaster(const ArtSource& art, int longSide, SDL_Surface* surface);

// A large drawing rasterized a band at a time, where no thread can make it while the frames go on (a
// browser page): each band is the same drawing with its view narrowed to the band, rasterized at the
// same scale, and written into the whole raster. A wide drawing is cut in rows, a tall one in columns
// (the rasterizer's scale comes from the long side, which each band keeps whole).
struct RasterBands {
  int width = 0, height = 0;  // of the whole raster, as `rasterize` makes it
  bool rows = true;           // cut in rows; else in columns
  int length() const { return rows ? height : width; }
};
// False when the drawing is not cut in bands: not an SVG, no viewBox, a width or height other than its
// viewBox's, or lengths in percent (read against each band's view, they would change the picture).
bool bandLayout(const ArtSource& art, int longSide, RasterBands& out);
// Rasterizes rows (or columns) [from, to) of the raster at `longSide` into `into`, an RGBA32 surface of
// the whole raster's size; the rest of it is left as it is.
bool rasterizeBand(const ArtSource& art, int longSide, int from, int to, SDL_Surface* into,
                   std::string& error);

// A wide drawing of which the window shows only part (a background made wide enough for the widest
// screens): columns [from, to) of its raster at some long side, made as a drawing of their own at the
// same scale, so that what is never seen takes no memory. `drawn` is the whole drawing's width in
// pixels of that raster.
struct ArtCrop {
  int from = 0, to = 0;
  double drawn = 0;
  bool operator==(const ArtCrop&) const = default;
};
// Whether the drawing can be cut so (as for bands: see bandLayout).
bool croppable(const ArtSource& art);
// The columns to make of a croppable drawing at `longSide` when the part of its width from `shownFrom`
// to `shownTo` (fractions of it) is in sight: a little more each side, rounded out. False when the whole
// raster serves better: a small one, or most of it in sight.
bool cropFor(const ArtSource& art, int longSide, double shownFrom, double shownTo, ArtCrop& out);
// The drawing of those columns alone, and the long side (`cropKey`) at which it is rasterized at the
// whole raster's scale.
bool cropArt(const ArtSource& whole, int longSide, const ArtCrop& crop, ArtSource& out, int& cropKey);
// The name such a part is kept by, beside the drawing's own.
std::string cropName(const std::string& art, int longSide, const ArtCrop& crop);

// Rasters of the first frame kept on disk from one start-up to the next: the next start-up reads them
// instead of rasterizing (on one core a background takes longer to rasterize than the window takes to
// open). One file per drawing and size, named by the drawing's contents, the size and the rasterizer's
// version; a file that does not read back whole is passed over and made anew.
class RasterCache {
 public:
  explicit RasterCache(std::string dir = {});  // "": nothing is kept
  // The per-user cache folder where the system has one ($XDG_CACHE_HOME or ~/.cache on the desktop),
  // "" elsewhere.
  static std::string defaultDir();
  bool enabled() const { return !dir_.empty(); }
  bool load(const ArtSource& art, int longSide, RasterImage& out) const;
  // Whether a file of the drawing at that size is there (it may still fail to read back whole).
  bool holds(const ArtSource& art, int longSide) const;
  void save(const ArtSource& art, int longSide, const RasterImage& image) const;
  // Removes the files of every other drawing and size: the folder holds one start-up's pictures.
  void keepOnly(const std::vector<std::pair<const ArtSource*, int>>& kept) const;
  std::string file(const ArtSource& art, int longSide) const;

 private:
  std::string dir_;
};

// Rasters made on worker threads ahead of the frame that draws them: at start-up while the window
// opens, for drawings out of sight that may come into it, and for the scenes and ads that may come
// next. The workers run at a lower priority than the game's own thread, which they only help.
// Where there are no threads (a browser page) the same work is done on the game's thread in slices,
// in the time each frame leaves over (`work`), a large raster a band at a time (RasterBands).
// Thread-safe; the surfaces it hands out belong to the caller.
class RasterQueue {
 public:
  // 0: a few, by the cores the process may run on; below 0: none, the work done in slices by `work`.
  explicit RasterQueue(int threads = 0);
  ~RasterQueue();
  RasterQueue(const RasterQueue&) = delete;
  RasterQueue& operator=(const RasterQueue&) = delete;

  // Rasterizes `art` (the name of the file `path`) at `longSide` unless it is queued already; with a
  // `cache`, reads it from there when it is kept, and keeps it there when it is made.
  void want(const std::string& art, const ArtSource& source, int longSide,
            const RasterCache* cache = nullptr);
  bool wanted(const std::string& art, int longSide) const;
  // Every raster wanted and not yet taken.
  std::vector<std::pair<std::string, int>> pending() const;
  // The raster when it was wanted: true with `out` set, or true with `error` set when it failed; false
  // when it was never wanted. One a worker is making is waited for; one no worker has begun is made
  // here and now, rather than behind the others.
  bool take(const std::string& art, int longSide, RasterImage& out, std::string& error);
  // The same without waiting or making: false while it is not made yet, and with `gone` when the
  // queue holds no such raster (never wanted, taken, or cancelled).
  bool takeIfReady(const std::string& art, int longSide, RasterImage& out, std::string& error, bool& gone);
  // Drops a raster no worker has begun; false when one has (it is made and waits to be taken).
  // (Without threads, one begun or made is dropped too, and its memory freed.)
  bool cancel(const std::string& art, int longSide);
  // The workers it starts with the first raster wanted (none before: see the constructor).
  int threads() const { return threadsToStart_ > 0 ? threadsToStart_ : static_cast<int>(threads_.size()); }
  bool sliced() const { return threadsToStart_ == 0 && threads_.empty(); }
  // Without threads: works through the queue in its order for about `seconds` (a band of a large
  // raster, small ones whole), and returns. One a frame needs before it is finished is finished by take.
  void work(double seconds);

 private:
  struct Job {
    ArtSource source;
    const RasterCache* cache = nullptr;
    long pixels = 0;  // of the raster, about
    bool started = false;
    bool done = false;
    RasterImage image;
    std::string error;
    // Made in bands (without threads): the raster so far, and the next row or column to draw.
    SDL_Surface* partial = nullptr;
    RasterBands bands;
    int next = 0;
    double secondsPerLine = 0;  // what this drawing's bands have taken, once one has been drawn
  };
  using Key = std::pair<std::string, int>;
  void work();
  // The first job a worker may begin now (todo_.end() when none): the rasters being made and those
  // made and not yet taken hold their pixels' memory, and together they keep within a budget.
  std::deque<std::pair<Key, std::shared_ptr<Job>>>::iterator pickable();
  void handedOut(const Job& job);
  static void make(Job& job, int longSide, RasterImage& out, std::string& error);
  // Without threads: begins the job (a small raster is made whole), or draws its next band of about
  // `seconds`; the rest of it when `seconds` is 0. True when the job is done.
  bool advance(Job& job, int longSide, double seconds);
  static void drop(Job& job);
  void startThreads();  // under the lock

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable queued_;
  std::map<Key, std::shared_ptr<Job>> jobs_;
  std::deque<std::pair<Key, std::shared_ptr<Job>>> todo_;
  bool stopping_ = false;
  long held_ = 0;  // pixels of the rasters begun and not yet taken
  std::vector<std::thread> threads_;
  int threadsToStart_ = 0;  // workers to start with the first raster wanted (set on the game's thread)
  // Without threads: the raster being made a band at a time, and what drawing a pixel has taken lately.
  std::pair<Key, std::shared_ptr<Job>> current_;
  double secondsPerPixel_ = 100e-9;
};

// Loads a file the way the game does and reports the raster's size; for checks and tools.
bool checkArt(const std::string& path, int longSide, int& width, int& height, std::string& error);

}  // namespace loaf
