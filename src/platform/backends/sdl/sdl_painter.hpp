// The painter on an SDL_Renderer (a window's, or a software renderer on a surface): art rasterized per
// (file, size) and cached as textures, texts rendered with SDL_ttf and cached, everything drawn as
// coloured triangles through SDL_RenderGeometry.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends/sdl/art.hpp"
#include "platform/engine/draw.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;
typedef struct _TTF_Font TTF_Font;

namespace loaf {

// Triangles (three indices each into `corners`) that draw a quad.
struct QuadGeometry {
  std::vector<Corner> corners;
  std::vector<int> indices;
};

// Where `quad` is an upright picture, not mirrored, reaching beyond the left or right of a `width`-pixel
// target: the part of its width in sight, as fractions of it.
bool shownPart(const Quad& quad, float width, double& from, double& to);

// The part of `quad` inside a `width` x `height` target, as triangles SDL's renderers all draw safely
// for a texture of `texWidth` x `texHeight` texels (0 x 0 for a plain colour). A quad with a corner that
// is not a finite number draws nothing.
void clipQuad(const Quad& quad, float width, float height, int texWidth, int texHeight, QuadGeometry& out);

class SdlPainter : public Painter {
 public:
  // `artDir` holds the art files; `fontFile` the game's font ("" or missing: texts draw nothing).
  SdlPainter(SDL_Renderer* renderer, std::string artDir, std::string fontFile);
  ~SdlPainter() override;
  SdlPainter(const SdlPainter&) = delete;
  SdlPainter& operator=(const SdlPainter&) = delete;

  void begin(int width, int height, float pixelsPerUnit, Color background) override;
  void image(const std::string& art, float pixelWidth, float pixelHeight, const Quad& quad,
             Color tint) override;
  float aspect(const std::string& art) override;
  TextBox measure(const TextStyle& style) override;
  void text(const TextStyle& style, const Quad& quad, Color color) override;
  void fill(const Quad& quad, Color color) override;
  void end() override;
  void expect(const std::vector<Drawing>& drawings) override;
  void sceneHidden() override { hiddenNow_ = true; }

  // Rasters made ahead on worker threads: drawings out of sight are queued there instead of being
  // rasterized on the frame, and the first frame finds what start-up asked for. Optional.
  void useQueue(RasterQueue* queue);
  // Whether the queue has no threads, and its work is done by rasterAhead on this thread.
  bool rastersInSlices() const { return queue_ && queue_->sliced(); }
  // Makes rasters ahead for about `seconds` where the queue has no threads.
  void rasterAhead(double seconds);
  // Start-up's rasters kept on disk: an expected drawing found there is not made ahead and held, but
  // read back when it is drawn (a copy from the disk's cache, far quicker than rasterizing). Optional.
  void useCache(const RasterCache* cache) { cache_ = cache; }

  // What the caches hold, for tests and the benchmark.
  std::size_t rasterCount() const;
  bool hasRaster(const std::string& art, int longSide) const;
  // The pixels the textures of a drawing's rasters hold, its parts' included.
  long rasterPixels(const std::string& art) const;
  std::size_t textCount() const { return texts_.size(); }

 private:
  // What a texture was last set to: the blend mode, and smooth (linear) or point sampling.
  struct TextureState {
    bool blending = true;
    bool smooth = true;
    std::uint64_t drawn = 0;  // the frame it was last drawn in
  };
  struct Raster {
    SDL_Texture* texture = nullptr;
    SDL_Surface* pixels = nullptr;  // kept beside the texture on a software renderer, to turn it smoothly
    std::uint64_t used = 0;
    int textureWidth = 0, textureHeight = 0;
    int width = 0, height = 0;  // the part the drawing covers
    bool opaque = false;
    TextureState state;
  };
  struct Art {
    bool loaded = false;  // read (successfully or not)
    bool broken = false;
    ArtSource source;
    std::map<int, Raster> rasters;  // by long side in pixels; PNG keeps one at key 0
    // A drawing cut to the part in sight (see ArtCrop): those columns of the whole at `wholeKey`, made
    // at `cropKey`.
    bool isCrop = false;
    ArtCrop crop;
    int wholeKey = 0, cropKey = 0;
    // Of a whole drawing: whether it can be cut (unknown until asked), whether what shows of it has
    // changed since a part was made (it moves: then it is drawn whole from there on), and the part it
    // was last drawn or expected by (looked at first, frame after frame).
    int croppable = -1;
    bool moves = false;
    std::string lastPart;
  };
  struct Text {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    int points = 0;  // the point size it was rendered at
    std::uint64_t used = 0;
    TextureState state;
  };

  Art& art(const std::string& name);
  // The same without a warning when the file cannot be read (nullptr then, and it is tried again).
  Art* quietArt(const std::string& name);
  Raster* raster(Art& a, const std::string& name, float pixelWidth, float pixelHeight);
  Raster* rasterAt(Art& a, const std::string& name, int key);
  // The part of a whole drawing (at `key`) to draw where `shownFrom` to `shownTo` of its width is in
  // sight: one made or asked for already that holds it, else a new one; nullptr to draw it whole. Its
  // name (the key it is kept by) goes to `name`.
  Art* cut(Art& whole, const std::string& wholeName, int key, double shownFrom, double shownTo,
           const std::string*& name);
  // An existing raster that serves `key`: that size, or one within a tenth of it; end() when none.
  std::map<int, Raster>::iterator nearest(Art& a, int key);
  Raster* make(Art& a, const std::string& name, int key, const RasterImage& img);
  // Turns rasters the workers have finished into textures, a few pixels' worth a frame.
  void adoptReady();
  // Lets go of the leaving rasters this frame did not draw.
  void letGo();
  // Under a full-screen picture: a few of the rasters nothing expects and this frame did not draw.
  void letGoHidden();
  // Draws a texture whose drawn part is `w` x `h` of its `tw` x `th` pixels over the quad.
  void put(SDL_Texture* t, int tw, int th, int w, int h, bool opaque, TextureState& state, const Quad& q,
           Color tint, const SDL_Surface* pixels = nullptr);
  // A picture turned or mirrored on a software renderer: resampled here, smoothly, and copied.
  void putResampled(const SDL_Surface* pixels, int w, int h, const Quad& q, Color tint);
  void release(const Raster& r);
  // Fills the frame with the background unless `cover` (a quad about to be drawn opaque) hides it all.
  void clearUnder(const Quad* cover);
  bool offTarget(const Quad& q) const;
  void warn(const std::string& name, const std::string& why);
  TTF_Font* font(int pointSize);
  int pointSizeFor(float linePixels);
  Text* textFor(const TextStyle& style);
  void quad(SDL_Texture* texture, const Quad& q, Color color);
  void sweep();

  SDL_Renderer* r_;
  std::string artDir_;
  std::string fontFile_;
  bool fontBroken_ = false;
  bool ttfStarted_ = false;
  float heightPerPoint_ = 0;  // the font's line height per point
  std::map<std::string, Art> art_;
  std::map<int, TTF_Font*> fonts_;
  std::map<TextStyle, Text> texts_;
  std::uint64_t frame_ = 0;
  float pixelsPerUnit_ = 0;
  RasterQueue* queue_ = nullptr;
  const RasterCache* cache_ = nullptr;
  using RasterName = std::pair<std::string, int>;  // art and long side
  std::set<RasterName> asked_;                     // wanted from the queue and not yet taken
  std::set<RasterName> expected_;                  // kept whatever their age
  // Large rasters expected no more but still drawn when that was said (the last scene's background at
  // the change): let go the first frame that does not draw them.
  std::set<RasterName> leaving_;
  bool hiddenNow_ = false;  // this frame's scene is hidden under a full-screen picture
  int hiddenFrames_ = 0;    // frames in a row it has been
  std::optional<std::vector<Drawing>> beforeFirst_;  // expected while the first frame was drawn
  int width_ = 0, height_ = 0;                       // of the frame being drawn
  bool clearPending_ = false;
  Color background_;
  QuadGeometry geometry_;  // kept from quad to quad
  std::vector<SDL_Vertex> vertices_;
  bool software_ = false;           // SDL's software renderer, which samples triangles at a point
  SDL_Texture* scratch_ = nullptr;  // what putResampled copies from
  int scratchWidth_ = 0, scratchHeight_ = 0;
  std::vector<std::uint32_t> resampled_;
};

}  // namespace loaf
