#include "platform/sdl/sdl_painter.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace loaf {
namespace {

constexpr std::uint64_t kKeepFrames = 120;  // a texture unused this long is let go
constexpr std::uint64_t kSweepEvery = 60;

SDL_Color toSdl(const Color& c) {
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

}  // namespace

SdlPainter::SdlPainter(SDL_Renderer* renderer, std::string artDir, std::string fontFile)
    : r_(renderer), artDir_(std::move(artDir)), fontFile_(std::move(fontFile)) {}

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
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  const SDL_Color c = toSdl(background);
  SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, 255);
  const SDL_Rect all{0, 0, width, height};
  SDL_RenderFillRect(r_, &all);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void SdlPainter::end() {
  if (frame_ % kSweepEvery == 0) sweep();
}

void SdlPainter::sweep() {
  for (auto& [name, a] : art_) {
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

SDL_Texture* SdlPainter::raster(Art& a, const std::string& name, float pixelWidth, float pixelHeight) {
  if (a.broken) return nullptr;
  int key = 0;
  if (a.source.svg) {
    // The drawing keeps its shape when rasterized; it must cover the drawn size on both sides.
    const ArtExtent& e = a.source.extent;
    const float perUnit = std::max(pixelWidth / e.width, pixelHeight / e.height);
    key = rasterStep(std::max(e.width, e.height) * perUnit);
  }
  auto it = a.rasters.find(key);
  if (it != a.rasters.end()) {
    it->second.used = frame_;
    return it->second.texture;
  }
  std::string why;
  SDL_Surface* s = rasterize(a.source, key, why);
  if (!s) {
    a.broken = true;
    warn(name, why);
    return nullptr;
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, s);
  SDL_FreeSurface(s);
  if (!t) {
    // Too large for this renderer, or out of memory: not the file's fault, so it may work later.
    std::fprintf(stderr, "loaf: warning: art \"%s\": no texture at %d px: %s\n", name.c_str(), key,
                 SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  a.rasters[key] = Raster{t, frame_};
  return t;
}

void SdlPainter::quad(SDL_Texture* texture, const Quad& q, Color color) {
  SDL_Vertex v[4];
  const SDL_Color c = toSdl(color);
  for (int i = 0; i < 4; ++i) {
    v[i].position = {q.c[i].x, q.c[i].y};
    v[i].color = c;
    v[i].tex_coord = {q.c[i].u, q.c[i].v};
  }
  static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(r_, texture, v, 4, kIndices, 6);
}

void SdlPainter::image(const std::string& name, float pixelWidth, float pixelHeight, const Quad& q,
                       Color tint) {
  if (tint.a <= 0.0f) return;
  if (SDL_Texture* t = raster(art(name), name, pixelWidth, pixelHeight)) quad(t, q, tint);
}

void SdlPainter::fill(const Quad& q, Color color) {
  if (color.a <= 0.0f) return;
  quad(nullptr, q, color);
}

TTF_Font* SdlPainter::font(int pointSize) {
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
  key.wrapPixels = style.wrapPixels > 0 ? std::max(1.0f, std::floor(style.wrapPixels / scale)) : 0.0f;
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.used = frame_;
    return &it->second;
  }
  TTF_Font* f = font(points);
  if (!f) return nullptr;
  TTF_SetFontWrappedAlign(f, style.align == Align::left    ? TTF_WRAPPED_ALIGN_LEFT
                             : style.align == Align::right ? TTF_WRAPPED_ALIGN_RIGHT
                                                           : TTF_WRAPPED_ALIGN_CENTER);
  // White, so that the vertex colour gives the text its colour.
  const Uint32 wrap = static_cast<Uint32>(key.wrapPixels);
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, style.text.c_str(), SDL_Color{255, 255, 255, 255}, wrap);
  if (!s) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, s);
  Text entry{t, s->w, s->h, frame_};
  SDL_FreeSurface(s);
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return &(texts_[key] = entry);
}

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
  if (Text* t = textFor(style)) quad(t->texture, q, color);
}

}  // namespace loaf
