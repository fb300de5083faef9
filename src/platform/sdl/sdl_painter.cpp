/*
 * Draws pictures, plain fills and text through an SDL renderer, between begin and end. Pictures
 * become textures by name and pixel size, texts by style; both are cached with the number of the
 * frame that last used them, and end lets stale ones go at intervals. The background waits for the
 * first drawing, so each path that draws calls clearUnder before it touches the target. A queue,
 * when there is one, can supply rasters made off the frame; otherwise they are made on the spot.
 */
#include "platform/sdl/sdl_painter.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace loaf {
namespace {

constexpr std::uint64_t kKeepFrames = 120;  // a texture unused this long is let go
// With both numbers, an idle texture goes 121 to 180 frames after its last use: one used in frame
// 60 survives the sweep at 180, being exactly 120 old, and goes at 240.
constexpr std::uint64_t kSweepEvery = 60;

SDL_Color toSdl(const Color& c) {
  // Clamped before the cast, since a value past 255 would wrap round in a byte; 0.5 becomes 128.
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

}  // namespace

SdlPainter::SdlPainter(SDL_Renderer* renderer, std::string artDir, std::string fontFile)
    : r_(renderer), artDir_(std::move(artDir)), fontFile_(std::move(fontFile)) {}

// Textures belong to the renderer, so the painter must be destroyed while the renderer still
// lives. Fonts are closed before TTF_Quit for the same reason.
SdlPainter::~SdlPainter() {
  for (auto& [name, a] : art_) {
    for (auto& [size, r] : a.rasters) SDL_DestroyTexture(r.texture);
  }
  for (auto& [style, t] : texts_) SDL_DestroyTexture(t.texture);
  for (auto& [size, f] : fonts_) TTF_CloseFont(f);
  if (ttfStarted_) TTF_Quit();
}

void SdlPainter::begin(int width, int height, float pixelsPerUnit, Color background) {
  ++frame_;
  pixelsPerUnit_ = pixelsPerUnit;
  width_ = width;
  height_ = height;
  background_ = background;
  // The frame is filled once, and not at all when its first picture is opaque and covers it.
  clearPending_ = true;
}

// Only the first call in a frame does anything. A cover is passed just for an opaque, upright
// picture, whose corners 0 and 2 are opposite and so bound it; on an 800 by 600 frame, one from
// (-2, 0) to (802, 600) makes the fill needless.
void SdlPainter::clearUnder(const Quad* cover) {
  if (!clearPending_) return;
  clearPending_ = false;
  if (cover) {
    const Corner* c = cover->c;
    const float x0 = std::min(c[0].x, c[2].x), x1 = std::max(c[0].x, c[2].x);
    const float y0 = std::min(c[0].y, c[2].y), y1 = std::max(c[0].y, c[2].y);
    if (x0 <= 0 && y0 <= 0 && x1 >= static_cast<float>(width_) && y1 >= static_cast<float>(height_)) return;
  }
  const SDL_Color c = toSdl(background_);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, 255);
  int outW = 0, outH = 0;
  SDL_Rect vp;
  SDL_RenderGetViewport(r_, &vp);
  // SDL_RenderClear ignores the viewport and wipes the whole target, so it serves only when the
  // frame is the whole output. Otherwise a rectangle confines the fill to the frame.
  if (SDL_GetRendererOutputSize(r_, &outW, &outH) == 0 && vp.x == 0 && vp.y == 0 && vp.w == outW &&
      vp.h == outH && width_ == outW && height_ == outH) {
    SDL_RenderClear(r_);
  } else {
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    const SDL_Rect all{0, 0, width_, height_};
    SDL_RenderFillRect(r_, &all);
  }
  // Quads without a texture blend by this renderer state, so fill needs it set back for
  // see-through colours.
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void SdlPainter::end() {
  // A frame in which nothing was drawn still gets its background.
  clearUnder(nullptr);
  if (frame_ % kSweepEvery == 0) sweep();
}

void SdlPainter::sweep() {
  for (auto& [name, a] : art_) {
    std::erase_if(a.asked, [this](auto& entry) { return frame_ - entry.second > kKeepFrames; });
    // The map holds bare texture pointers, so each is destroyed as its entry goes. The art's
    // source stays, and a picture that comes back is rasterized again without reading its file.
    std::erase_if(a.rasters, [this](auto& entry) {
      if (frame_ - entry.second.used <= kKeepFrames) return false;
      SDL_DestroyTexture(entry.second.texture);
      return true;
    });
  }
  std::erase_if(texts_, [this](auto& entry) {
    if (frame_ - entry.second.used <= kKeepFrames) return false;
    SDL_DestroyTexture(entry.second.texture);
    return true;
  });
}

std::size_t SdlPainter::rasterCount() const {
  std::size_t n = 0;
  for (const auto& [name, a] : art_) n += a.rasters.size();
  return n;
}

void SdlPainter::warn(const std::string& name, const std::string& why) {
  std::fprintf(stderr, "loaf: warning: art \"%s\" (%s/%s) cannot be drawn: %s\n", name.c_str(),
               artDir_.c_str(), name.c_str(), why.c_str());
}

SdlPainter::Art& SdlPainter::art(const std::string& name) {
  Art& a = art_[name];
  if (!a.loaded) {
    // Set before the read, so that a file that fails is tried, and warned about, once.
    a.loaded = true;
    std::string why;
    if (!readArt(artDir_ + "/" + name, a.source, why)) {
      a.broken = true;
      warn(name, why);
    }
  }
  return a;
}

float SdlPainter::aspect(const std::string& name) {
  Art& a = art(name);
  if (a.broken) return 1.0f;
  if (!a.source.svg && a.source.extent.width <= 0) raster(a, name, 1, 1);  // PNG: its size comes with it
  const ArtExtent& e = a.source.extent;
  return e.width > 0 && e.height > 0 ? e.width / e.height : 1.0f;
}

// Finds or makes the texture for a size; nullptr means draw nothing. An SVG first tries its exact
// size and falls back to the shared key, while a PNG goes straight to that key. The pointer holds
// until a sweep removes the entry.
SdlPainter::Raster* SdlPainter::raster(Art& a, const std::string& name, float pixelWidth, float pixelHeight) {
  if (a.broken) return nullptr;
  if (a.source.svg) {
    const ArtExtent& e = a.source.extent;
    // The larger ratio wins, so the raster is big enough both ways: a 100 by 50 drawing shown at
    // 200 by 120 takes 2.4, not 2, and gets a long side of 240.
    const float perUnit = std::max(pixelWidth / e.width, pixelHeight / e.height);
    const int exact =
        std::clamp(static_cast<int>(std::lround(std::max(e.width, e.height) * perUnit)), 1, 4096);
    auto it = a.rasters.find(exact);
    if (it != a.rasters.end()) {
      it->second.used = frame_;
      a.asked[exact] = frame_;
      return &it->second;
    }
    // A size that holds from one frame to the next is worth a raster of its own; one that keeps
    // changing (a pulse, a grow) shares the step raster above it.
    std::uint64_t& last = a.asked[exact];
    // A new entry starts at 0, which means never asked. A size asked for in frame 41 is steady in
    // frame 42, but not if it is next asked for in frame 43.
    const bool steady = last + 1 >= frame_ && last != 0;
    last = frame_;
    if (steady && exact != rasterStep(static_cast<float>(exact))) {
      std::string why;
      RasterImage img;
      // Until the queue has the exact size ready, the code below draws with the shared raster. A
      // failure to make the exact one falls through as well and does not mark the art broken.
      if (queue_) {
        if (queue_->takeIfReady(name, exact, img, why)) {
          if (Raster* r = make(a, name, exact, img)) return r;
          return nullptr;
        }
        queue_->want(name, a.source, exact);
      } else if (rasterizeArt(a.source, exact, img, why)) {
        return make(a, name, exact, img);
      }
    }
  }
  const int key = rasterKey(a.source, pixelWidth, pixelHeight);
  auto it = a.rasters.find(key);
  if (it != a.rasters.end()) {
    it->second.used = frame_;
    return &it->second;
  }
  std::string why;
  RasterImage img;
  // Once take answers true its result stands, even without a surface; only a false answer makes
  // the raster here, within the frame.
  const bool made = (queue_ && queue_->take(name, key, img, why)) ? img.surface != nullptr
                                                                  : rasterizeArt(a.source, key, img, why);
  if (!made) {
    // Lasting: later frames skip this art without trying or warning again.
    a.broken = true;
    warn(name, why);
    return nullptr;
  }
  return make(a, name, key, img);
}

// Takes over the surface and frees it whether or not a texture comes of it, so the caller must not
// touch it afterwards. For a PNG this is also where the extent becomes known, which aspect relies
// on.
SdlPainter::Raster* SdlPainter::make(Art& a, const std::string& name, int key, const RasterImage& img) {
  if (!img.surface) return nullptr;
  if (!a.source.svg)
    a.source.extent = {static_cast<float>(img.surface->w), static_cast<float>(img.surface->h)};
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, img.surface);
  const int tw = img.surface->w, th = img.surface->h;
  SDL_FreeSurface(img.surface);
  if (!t) {
    // Too large for this renderer, or out of memory: not the file's fault, so it may work later.
    std::fprintf(stderr, "loaf: warning: art \"%s\": no texture at %d px: %s\n", name.c_str(), key,
                 SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  // The last value records the blend mode just set, which put compares against. The callers have
  // looked for the key first, so no live texture is overwritten.
  return &(a.rasters[key] = Raster{t, frame_, tw, th, img.width, img.height, img.opaque, true});
}

// Tests the box around all four corners, so turned quads work too. One that merely touches an edge
// counts as outside.
bool SdlPainter::offTarget(const Quad& q) const {
  float x0 = q.c[0].x, x1 = x0, y0 = q.c[0].y, y1 = y0;
  for (const Corner& c : q.c) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  return x1 <= 0 || y1 <= 0 || x0 >= static_cast<float>(width_) || y0 >= static_cast<float>(height_);
}

void SdlPainter::quad(SDL_Texture* texture, const Quad& q, Color color) {
  SDL_Vertex v[4];
  const SDL_Color c = toSdl(color);
  for (int i = 0; i < 4; ++i) {
    v[i].position = {q.c[i].x, q.c[i].y};
    v[i].color = c;
    v[i].tex_coord = {q.c[i].u, q.c[i].v};
  }
  // Two triangles sharing the diagonal from corner 0 to corner 2, so the corners must go round the
  // quad in order.
  static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(r_, texture, v, 4, kIndices, 6);
}

void SdlPainter::image(const std::string& name, float pixelWidth, float pixelHeight, const Quad& q,
                       Color tint) {
  if (tint.a <= 0.0f) return;
  Art& a = art(name);
  if (a.broken) return;
  if (offTarget(q)) {
    // Out of sight this frame: nothing to draw, and the raster is made off the frame for when it shows.
    if (queue_ && a.source.extent.width > 0) {
      const int key = rasterKey(a.source, pixelWidth, pixelHeight);
      if (!a.rasters.contains(key)) queue_->want(name, a.source, key);
    }
    return;
  }
  Raster* r = raster(a, name, pixelWidth, pixelHeight);
  if (!r) return;
  put(r->texture, r->textureWidth, r->textureHeight, r->width, r->height, r->opaque, r->blending, q, tint);
}

void SdlPainter::put(SDL_Texture* t, int tw, int th, int w, int h, bool opaque, bool& blending, const Quad& q,
                     Color tint) {
  const SDL_Color c = toSdl(tint);
  // Judged on the rounded byte, so a tint alpha of 0.999 still counts as full.
  const bool blend = !(opaque && c.a == 255);
  if (blend != blending) {
    SDL_SetTextureBlendMode(t, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    blending = blend;
  }
  // A picture shown upright at the whole-pixel size of its raster is copied pixel for pixel.
  const Corner* k = q.c;
  // Holds only for the whole texture, unmirrored, with corners running from top left to top right,
  // bottom right and bottom left.
  const bool upright = k[0].y == k[1].y && k[2].y == k[3].y && k[0].x == k[3].x && k[1].x == k[2].x &&
                       k[0].u == 0 && k[0].v == 0 && k[2].u == 1 && k[2].v == 1;
  // Sizes are compared after rounding: a quad 99.6 wide matches a raster of 100, and a left edge
  // at 10.4 is drawn at 10.
  if (upright && std::lround(k[1].x - k[0].x) == w && std::lround(k[3].y - k[0].y) == h) {
    // An opaque picture may spare the background fill. The second call does nothing if this one
    // settled it, and fills under a blended picture.
    if (!blend) clearUnder(&q);
    clearUnder(nullptr);
    const SDL_Rect src{0, 0, w, h};
    const SDL_Rect dst{static_cast<int>(std::lround(k[0].x)), static_cast<int>(std::lround(k[0].y)), w, h};
    const bool plain = c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
    if (!plain) {
      SDL_SetTextureColorMod(t, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(t, c.a);
    }
    SDL_RenderCopy(r_, t, &src, &dst);
    // Triangles take their colour from their corners; the texture's own stays white for them.
    if (!plain) {
      SDL_SetTextureColorMod(t, 255, 255, 255);
      SDL_SetTextureAlphaMod(t, 255);
    }
    return;
  }
  // A turned quad can leave parts of the frame bare, so here the background goes down even under
  // an opaque picture.
  clearUnder(nullptr);
  // Only the part of the texture the picture covers is stretched over the quad.
  Quad inner = q;
  // A raster 100 wide in a texture 128 wide gives 0.78125, so u = 1 lands on the raster's edge and
  // not in the unused part.
  const float su = static_cast<float>(w) / static_cast<float>(tw);
  const float sv = static_cast<float>(h) / static_cast<float>(th);
  for (Corner& corner : inner.c) {
    corner.u *= su;
    corner.v *= sv;
  }
  quad(t, inner, tint);
}

void SdlPainter::fill(const Quad& q, Color color) {
  // Returns before clearUnder, so an invisible fill leaves the chance to skip the background to
  // the next picture.
  if (color.a <= 0.0f) return;
  clearUnder(nullptr);
  quad(nullptr, q, color);
}

TTF_Font* SdlPainter::font(int pointSize) {
  // One failure turns text off for good, sizes already open included, so the warning comes once.
  if (fontBroken_) return nullptr;
  auto it = fonts_.find(pointSize);
  if (it != fonts_.end()) return it->second;
  if (!ttfStarted_) {
    if (TTF_Init() != 0) {
      fontBroken_ = true;
      std::fprintf(stderr, "loaf: warning: no text: %s\n", TTF_GetError());
      return nullptr;
    }
    ttfStarted_ = true;
  }
  TTF_Font* f = fontFile_.empty() ? nullptr : TTF_OpenFont(fontFile_.c_str(), pointSize);
  if (!f) {
    fontBroken_ = true;
    std::fprintf(stderr, "loaf: warning: font \"%s\" cannot be opened; texts are not drawn: %s\n",
                 fontFile_.c_str(), fontFile_.empty() ? "no font file found" : TTF_GetError());
    return nullptr;
  }
  fonts_[pointSize] = f;
  return f;
}

// The line height is measured once, at 100 points, and taken as proportional. If that font is 120
// pixels high, a point is 1.2 pixels and a 36 pixel line needs 30 points. Returns 0 when there is
// no font.
int SdlPainter::pointSizeFor(float linePixels) {
  if (heightPerPoint_ <= 0.0f) {
    constexpr int kProbe = 100;
    TTF_Font* f = font(kProbe);
    if (!f) return 0;
    heightPerPoint_ = static_cast<float>(TTF_FontHeight(f)) / kProbe;
    if (heightPerPoint_ <= 0.0f) heightPerPoint_ = 1.0f;
  }
  return std::clamp(static_cast<int>(std::lround(linePixels / heightPerPoint_)), 4, 512);
}

SdlPainter::Text* SdlPainter::textFor(const TextStyle& style) {
  const int points = pointSizeFor(style.pixelSize);
  if (points <= 0) return nullptr;
  // Sizes are kept to whole points, so that one texture serves every style that renders alike; the wrap
  // width is counted in the pixels of that point size.
  const float scale = style.pixelSize / (static_cast<float>(points) * heightPerPoint_);
  TextStyle key = style;
  key.pixelSize = static_cast<float>(points);
  // Kept at 1 or more, because 0 means no wrap width.
  key.wrapPixels = style.wrapPixels > 0 ? std::max(1.0f, std::floor(style.wrapPixels / scale)) : 0.0f;
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.used = frame_;
    return &it->second;
  }
  TTF_Font* f = font(points);
  if (!f) return nullptr;
  // Alignment is stored in the font, which styles of one size share, so it is set before each
  // render.
  TTF_SetFontWrappedAlign(f, style.align == Align::left    ? TTF_WRAPPED_ALIGN_LEFT
                             : style.align == Align::right ? TTF_WRAPPED_ALIGN_RIGHT
                                                           : TTF_WRAPPED_ALIGN_CENTER);
  // White, so that the vertex colour gives the text its colour.
  const Uint32 wrap = static_cast<Uint32>(key.wrapPixels);
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, style.text.c_str(), SDL_Color{255, 255, 255, 255}, wrap);
  // Failures are not cached; the next request for this style tries again.
  if (!s) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, s);
  Text entry{t, s->w, s->h, frame_};
  SDL_FreeSurface(s);
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return &(texts_[key] = entry);
}

// Measuring renders the text, so drawing the same style soon after finds its texture ready.
TextBox SdlPainter::measure(const TextStyle& style) {
  const Text* t = textFor(style);
  if (!t) return {};
  // Reported at the size asked for, whatever whole point size rendered it.
  const float k = style.pixelSize / (static_cast<float>(pointSizeFor(style.pixelSize)) * heightPerPoint_);
  return {true, static_cast<int>(std::lround(static_cast<float>(t->width) * k)),
          static_cast<int>(std::lround(static_cast<float>(t->height) * k))};
}

void SdlPainter::text(const TextStyle& style, const Quad& q, Color color) {
  if (color.a <= 0.0f) return;
  if (Text* t = textFor(style)) {
    // A local flag is enough: textures from textFor are set to blend, and text is passed as not
    // opaque, so put never changes the mode.
    bool blending = true;
    put(t->texture, t->width, t->height, t->width, t->height, false, blending, q, color);
  }
}

}  // namespace loaf
