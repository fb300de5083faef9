// Drawing a frame of the engine: the scene's sprites, texts and particles in draw order, the screen-space
// layer above them, the house ads above everything and the developer overlay on top. The scene drawing
// talks only to a Painter, which has an SDL form (sdl/sdl_painter.hpp) and a null form that records
// what it was asked to draw (tests).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/math.hpp"
#include "platform/engine/scene_drawings.hpp"
#include "platform/services/ad_service.hpp"

namespace loaf {

class Engine;

// One corner of a quad: a position in target pixels (origin top left) and a texture coordinate.
struct Corner {
  float x = 0, y = 0;
  float u = 0, v = 0;
};

// Four corners in the order top left, top right, bottom right, bottom left of the picture.
struct Quad {
  Corner c[4];
  // An axis-aligned rectangle in target pixels.
  static Quad rect(float x0, float y0, float x1, float y1);
};

enum class Align { left, center, right };

struct TextStyle {
  std::string text;
  float pixelSize = 16;  // line height in pixels
  float wrapPixels = 0;  // 0: no wrapping
  Align align = Align::center;
  bool operator<(const TextStyle& o) const;
};

// The size in pixels a text takes when drawn unscaled.
struct TextBox {
  bool ok = false;
  int width = 0;
  int height = 0;
};

class Painter {
 public:
  virtual ~Painter() = default;
  // Starts a frame of `width` x `height` pixels at `pixelsPerUnit` and fills it with `background`.
  virtual void begin(int width, int height, float pixelsPerUnit, Color background) = 0;
  // An art file (a name inside the art folder) stretched over the quad and tinted. `pixelWidth` and
  // `pixelHeight` are the size it covers before rotation, for picking a raster size. A file that is
  // missing or broken draws nothing.
  virtual void image(const std::string& art, float pixelWidth, float pixelHeight, const Quad& quad,
                     Color tint) = 0;
  // Width over height of the art's own extent (1 while unknown).
  virtual float aspect(const std::string& art) = 0;
  virtual TextBox measure(const TextStyle& style) = 0;
  // The text as measured, stretched over the quad.
  virtual void text(const TextStyle& style, const Quad& quad, Color color) = 0;
  virtual void fill(const Quad& quad, Color color) = 0;
  virtual void end() {}
  // Pictures that may be drawn soon at these sizes (the scenes that may come next, the ads that may
  // show): made ahead off the frame where the painter can, and kept while they stay expected. Each
  // call replaces the list of the one before.
  virtual void expect(const std::vector<Drawing>& drawings) { (void)drawings; }
  // This frame draws a full-screen picture over the scene, which is not drawn: the pictures it drew
  // before and nothing expects may go sooner than those merely out of use a while.
  virtual void sceneHidden() {}
};

// Records every call; texts measure half their size per character.
class NullPainter : public Painter {
 public:
  struct Call {
    enum class Kind { image, text, fill } kind = Kind::image;
    std::string what;  // the art file, or the text
    Quad quad;
    Color color;
    float pixelWidth = 0, pixelHeight = 0;
  };

  void begin(int width, int height, float pixelsPerUnit, Color background) override;
  void image(const std::string& art, float pixelWidth, float pixelHeight, const Quad& quad,
             Color tint) override;
  float aspect(const std::string& art) override;
  TextBox measure(const TextStyle& style) override;
  void text(const TextStyle& style, const Quad& quad, Color color) override;
  void fill(const Quad& quad, Color color) override;
  void expect(const std::vector<Drawing>& drawings) override { expected = drawings; }

  std::vector<Call> calls;
  std::vector<Drawing> expected;  // the last list expected
  int frames = 0;
  int width = 0, height = 0;
  float pixelsPerUnit = 0;
  Color background;
  std::map<std::string, float> aspects;  // set by tests; 1 otherwise

  // The calls of one kind, in order.
  std::vector<Call> of(Call::Kind kind) const;
  // The names of the images drawn, in order.
  std::vector<std::string> images() const;
};

// The rectangle of the drawable that shows the game: the whole of it for aspects from 4:3 to 21:9,
// with bars above and below when narrower, and at the sides when wider.
struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Viewport&) const = default;
};
Viewport fitViewport(int drawableWidth, int drawableHeight);

struct DrawOptions {
  bool overlay = false;  // names, rectangles, drop zones, draw orders, toys' areas, running sequences
};

// Draws the engine's current frame.
class SceneDrawer {
 public:
  void draw(Engine& engine, Painter& painter, const DrawOptions& options = {});

 private:
  // The scene's objects, particles and decals, and the banner among them.
  void drawScene(Engine& engine, Painter& painter);
  void expectAhead(Engine& engine, Painter& painter);
  void drawBanner(Engine& engine, Painter& painter);
  void drawAdCover(Engine& engine, Painter& painter, AdService::Cover cover);
  void drawOverlay(Engine& engine, Painter& painter);

  // What the painter was last told to expect, and the scene it was for.
  struct Expected {
    std::uint64_t serial = 0;  // the engine's lists of drawings
    int frames = 0;            // drawn since they changed
    bool adSeen = false;       // the scene's own full-screen ad has come up
    std::uint64_t told = 0;
    int creative = -2;
    bool adFirst = false;
    std::uint32_t covered = 0;  // the scenes to come whose full-screen ad hides their start
    const Painter* painter = nullptr;
  } expected_;
};

}  // namespace loaf
