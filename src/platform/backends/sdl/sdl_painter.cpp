#include "platform/backends/sdl/sdl_painter.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace loaf {
namespace {

constexpr std::uint64_t kKeepFrames = 120;  // a texture unused this long is let go, unless expected
constexpr std::uint64_t kSweepEvery = 60;
// Pixels of rasters made ahead turned into textures in one frame: a background's worth (each upload is
// a copy that takes its time on a software GL), and always at least one raster.
constexpr long kAdoptPixelsPerFrame = 1400 * 1000;
constexpr long kLargePixels = 256 * 1024;  // a megabyte of texture
// Under a full-screen ad the last scene's pictures nothing expects go a few a frame, from a few frames
// in: not at the change, whose frame has the new scene's work already, and not all at once.
constexpr int kHiddenWait = 3;
constexpr int kLetGoHiddenPerFrame = 4;
constexpr double kMaxTextSide = 4096;  // pixels, as for art (rasterStep)

SDL_Color toSdl(const Color& c) {
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// ---- Quads as triangles SDL can draw ----
//
// SDL's software renderer (used for screenshots, and in a window without a graphics driver) draws a
// triangle in 32-bit fixed point: a texel coordinate times the triangle's doubled area overflows on
// large triangles of large textures and reads outside the texture; and a quad reaching far beyond the
// target is copied through a scratch surface of its whole size. It also rounds each corner's texture
// coordinate down to a whole texel. So a plain colour is clipped to the target; a picture is cut into
// pieces along whole texels, each small enough for that arithmetic, and only the pieces that reach the
// target are drawn: every corner then maps its texel exactly, however far the picture is magnified.

// A corner: x, y in target pixels, u, v in texels.
struct Point {
  std::array<double, 4> c{};
};
enum Axis { kX = 0, kY = 1, kU = 2, kV = 3 };

// A convex polygon: a quad cut by the four sides of a box has at most eight corners.
struct Polygon {
  std::array<Point, 12> p;
  int n = 0;
};

// The part of `in` on the kept side of the line where coordinate `axis` equals `bound`; new corners
// lie on the line exactly.
void clipSide(const Polygon& in, Polygon& out, Axis axis, double bound, bool keepBelow) {
  out.n = 0;
  auto inside = [&](const Point& q) { return keepBelow ? bound - q.c[axis] : q.c[axis] - bound; };
  for (int i = 0; i < in.n; ++i) {
    const Point& a = in.p[static_cast<std::size_t>(i)];
    const Point& b = in.p[static_cast<std::size_t>((i + 1) % in.n)];
    const double da = inside(a);
    const double db = inside(b);
    if (da >= 0) out.p[static_cast<std::size_t>(out.n++)] = a;
    if ((da >= 0) != (db >= 0)) {
      const double t = da / (da - db);
      Point m;
      for (std::size_t k = 0; k < 4; ++k) m.c[k] = a.c[k] + (b.c[k] - a.c[k]) * t;
      m.c[axis] = bound;
      out.p[static_cast<std::size_t>(out.n++)] = m;
    }
  }
}

// Keeps the part of `poly` where coordinates `a` and `b` lie inside [a0, a1] x [b0, b1].
void clipBox(Polygon& poly, Axis a, double a0, double a1, Axis b, double b0, double b1) {
  Polygon t;
  clipSide(poly, t, a, a0, false);
  clipSide(t, poly, a, a1, true);
  clipSide(poly, t, b, b0, false);
  clipSide(t, poly, b, b1, true);
}

// The smallest and largest value of one coordinate over the polygon.
std::pair<double, double> range(const Polygon& poly, Axis axis) {
  double lo = poly.p[0].c[axis], hi = lo;
  for (int i = 1; i < poly.n; ++i) {
    lo = std::min(lo, poly.p[static_cast<std::size_t>(i)].c[axis]);
    hi = std::max(hi, poly.p[static_cast<std::size_t>(i)].c[axis]);
  }
  return {lo, hi};
}

// A fan of triangles over a convex polygon. Each triangle has corners of its own: SDL takes two
// triangles that share corners and make an upright rectangle for a rectangle copy, and that copy
// ignores a picture turned within it.
void addFan(const Polygon& poly, double texWidth, double texHeight, QuadGeometry& out) {
  for (int i = 1; i + 1 < poly.n; ++i) {
    for (int k : {0, i, i + 1}) {
      const Point& p = poly.p[static_cast<std::size_t>(k)];
      out.indices.push_back(static_cast<int>(out.corners.size()));
      out.corners.push_back({static_cast<float>(p.c[kX]), static_cast<float>(p.c[kY]),
                             static_cast<float>(p.c[kU] / texWidth),
                             static_cast<float>(p.c[kV] / texHeight)});
    }
  }
}

// An upright rectangle whose picture is upright too (mirrored or not).
// Upright and not mirrored: SDL 2.26's software renderer turns such a rectangle into a plain copy. A
// mirrored one it would copy flipped, and that path crashes on large pictures, so those are cut as
// triangles like any turned picture.
bool upright(const Quad& q) {
  const Corner* c = q.c;
  return c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x && c[0].u == c[3].u &&
         c[1].u == c[2].u && c[0].v == c[1].v && c[2].v == c[3].v && c[0].x != c[1].x && c[0].y != c[3].y &&
         (c[1].x - c[0].x) * (c[1].u - c[0].u) >= 0 && (c[3].y - c[0].y) * (c[3].v - c[0].v) >= 0;
}

// An upright rectangle cut to the target, as one quad: SDL copies it as a rectangle (with smooth
// scaling, and none of the triangle arithmetic's limits).
void addClippedRect(const Quad& q, double w, double h, QuadGeometry& out) {
  const Corner* c = q.c;
  const double du = (static_cast<double>(c[1].u) - c[0].u) / (static_cast<double>(c[1].x) - c[0].x);
  const double dv = (static_cast<double>(c[3].v) - c[0].v) / (static_cast<double>(c[3].y) - c[0].y);
  Corner k[4];
  for (int i = 0; i < 4; ++i) {
    const double x = std::clamp(static_cast<double>(c[i].x), 0.0, w);
    const double y = std::clamp(static_cast<double>(c[i].y), 0.0, h);
    k[i] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(c[0].u + (x - c[0].x) * du),
            static_cast<float>(c[0].v + (y - c[0].y) * dv)};
  }
  if (k[0].x == k[1].x || k[0].y == k[3].y) return;  // wholly outside
  out.corners.assign(k, k + 4);
  out.indices = {0, 1, 2, 0, 2, 3};
}

// The name of a part of a drawing (see cut), not of a file.
bool isPartName(const std::string& name) {
  return name.find('#') != std::string::npos;
}

}  // namespace

bool shownPart(const Quad& q, float width, double& from, double& to) {
  const Corner* c = q.c;
  if (!upright(q) || c[0].u != 0 || c[1].u != 1 || c[0].v != 0 || c[3].v != 1 || !(c[1].x > c[0].x))
    return false;
  const double x0 = c[0].x, x1 = c[1].x;
  if (x0 >= 0 && x1 <= width) return false;
  from = (std::max(0.0, x0) - x0) / (x1 - x0);
  to = (std::min(static_cast<double>(width), x1) - x0) / (x1 - x0);
  return from < to;
}

void clipQuad(const Quad& q, float width, float height, int texWidth, int texHeight, QuadGeometry& out) {
  out.corners.clear();
  out.indices.clear();
  for (const Corner& c : q.c) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.u) || !std::isfinite(c.v)) return;
  }
  const double w = width;
  const double h = height;
  const bool picture = texWidth > 0 && texHeight > 0;
  const double tw = picture ? texWidth : 1;
  const double th = picture ? texHeight : 1;
  Polygon quad;
  for (const Corner& c : q.c) quad.p[static_cast<std::size_t>(quad.n++)].c = {c.x, c.y, c.u * tw, c.v * th};
  // The quad is a parallelogram; its last corner is made exactly so, from the other three, so that the
  // picture lies on it by one affine map, whether it is cut along x and y or along u and v. (Corners far
  // off the screen are floats with whole kilopixels between them.)
  for (std::size_t k = 0; k < 4; ++k) quad.p[2].c[k] = quad.p[1].c[k] + quad.p[3].c[k] - quad.p[0].c[k];
  Polygon onTarget = quad;
  clipBox(onTarget, kX, 0, w, kY, 0, h);
  if (onTarget.n < 3) return;

  // Pixels a step of one texel covers along u and along v: the quad is a parallelogram, its first side
  // along u, its last along v.
  const Corner* c = q.c;
  const double texelsU = std::fabs(static_cast<double>(c[1].u) - c[0].u) * tw;
  const double texelsV = std::fabs(static_cast<double>(c[3].v) - c[0].v) * th;
  const double alongU =
      std::hypot(static_cast<double>(c[1].x) - c[0].x, static_cast<double>(c[1].y) - c[0].y) / texelsU;
  const double alongV =
      std::hypot(static_cast<double>(c[3].x) - c[0].x, static_cast<double>(c[3].y) - c[0].y) / texelsV;
  if (!(alongU > 0) || !(alongV > 0) || !std::isfinite(alongU) || !std::isfinite(alongV)) return;

  // An upright quad is cut to the target: SDL copies it as a rectangle, scaled smoothly, unless so
  // little of a picture shows (a texel or two) that the copy, which rounds to whole texels, would lose it.
  if (upright(q)) {
    const auto [u0, u1] = range(onTarget, kU);
    const auto [v0, v1] = range(onTarget, kV);
    if (!picture || (u1 - u0 >= 2 && v1 - v0 >= 2)) {
      addClippedRect(q, w, h, out);
      return;
    }
  }
  if (!picture) {
    for (int i = 0; i < onTarget.n; ++i) {
      Point& p = onTarget.p[static_cast<std::size_t>(i)];
      p.c[kX] = std::clamp(p.c[kX], 0.0, w);
      p.c[kY] = std::clamp(p.c[kY], 0.0, h);
    }
    addFan(onTarget, tw, th, out);
    return;
  }
  // The product above must stay within 31 bits with room to spare: a triangle's area in pixels, times
  // the texture's longer side, times 8 (SDL counts doubled areas in half pixels). Pieces at most `side`
  // pixels along each side hold triangles of at most half that squared. A piece is whole texels, or an
  // equal part of one texel when a single texel is larger. SDL maps a triangle's texels onto it one
  // short (its last texel shows only at the far edge): unseen over many small texels, but a picture
  // magnified so that a texel is several pixels is cut into single texels, which that leaves whole.
  const double side = std::floor(std::sqrt(2 * static_cast<double>(1 << 27) / std::max(tw, th)));
  auto stepFor = [&](double along, double texels) {
    if (along >= 4) return along <= side ? 1.0 : 1 / std::ceil(along / side);
    return std::min(std::floor(side / along), std::max(1.0, texels));
  };
  // Cut along the screen instead, when all the screen shows lies within one texel (whatever is drawn
  // is that texel), or when a picture is magnified beyond what a double can cut along its texels.
  auto alongTheScreen = [&] {
    for (double py = 0; py < h; py += side) {
      for (double px = 0; px < w; px += side) {
        Polygon piece = onTarget;
        clipBox(piece, kX, px, std::min(px + side, w), kY, py, std::min(py + side, h));
        addFan(piece, tw, th, out);
      }
    }
  };
  const auto [u0, u1] = range(onTarget, kU);
  const auto [v0, v1] = range(onTarget, kV);
  const double su = stepFor(alongU, texelsU);
  const double sv = stepFor(alongV, texelsV);
  const double firstU = std::floor(u0 / su) * su;
  const double firstV = std::floor(v0 / sv) * sv;
  const double countU = std::ceil((u1 - firstU) / su);
  const double countV = std::ceil((v1 - firstV) / sv);
  if ((std::floor(u0) == std::floor(u1) && std::floor(v0) == std::floor(v1)) || !(countU * countV <= 1e5)) {
    alongTheScreen();
    return;
  }
  for (long j = 0; j < static_cast<long>(countV); ++j) {
    const double pv = firstV + static_cast<double>(j) * sv;
    for (long i = 0; i < static_cast<long>(countU); ++i) {
      const double pu = firstU + static_cast<double>(i) * su;
      Polygon piece = quad;
      clipBox(piece, kU, pu, pu + su, kV, pv, pv + sv);
      if (piece.n < 3) continue;
      const auto [x0, x1] = range(piece, kX);
      const auto [y0, y1] = range(piece, kY);
      if (x1 <= 0 || x0 >= w || y1 <= 0 || y0 >= h) continue;
      addFan(piece, tw, th, out);
    }
  }
}

SdlPainter::SdlPainter(SDL_Renderer* renderer, std::string artDir, std::string fontFile)
    : r_(renderer), artDir_(std::move(artDir)), fontFile_(std::move(fontFile)) {
  SDL_RendererInfo info;
  software_ = SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlPainter::~SdlPainter() {
  for (auto& [name, a] : art_) {
    for (auto& [size, r] : a.rasters) release(r);
  }
  if (scratch_) SDL_DestroyTexture(scratch_);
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
  if (beforeFirst_ && frame_ > 1) {
    const std::vector<Drawing> drawings = std::move(*beforeFirst_);
    beforeFirst_.reset();
    expect(drawings);
  }
  adoptReady();
}

void SdlPainter::useQueue(RasterQueue* queue) {
  queue_ = queue;
  asked_.clear();
  // What was asked for before the painter was there (the first frame's pictures) is taken in too, as
  // it comes: the queue holds nothing nobody takes.
  if (queue_) {
    for (const auto& key : queue_->pending()) asked_.insert(key);
  }
}

void SdlPainter::rasterAhead(double seconds) {
  if (rastersInSlices() && !asked_.empty()) queue_->work(seconds);
}

void SdlPainter::adoptReady() {
  if (!queue_ || asked_.empty()) return;
  long pixels = 0;
  for (auto it = asked_.begin(); it != asked_.end() && pixels < kAdoptPixelsPerFrame;) {
    const auto& [name, key] = *it;
    // A part start-up asked for is known once the first frame draws it, and taken then.
    if (isPartName(name) && !art_.contains(name)) {
      ++it;
      continue;
    }
    RasterImage img;
    std::string why;
    bool gone = false;
    if (!queue_->takeIfReady(name, key, img, why, gone)) {
      it = gone ? asked_.erase(it) : std::next(it);
      continue;
    }
    Art& a = art(name);
    if (!img.surface) {
      a.broken = true;
      warn(name, why);
    } else if (a.rasters.contains(key)) {
      SDL_FreeSurface(img.surface);
    } else {
      pixels += static_cast<long>(img.surface->w) * img.surface->h;
      make(a, name, key, img);
    }
    it = asked_.erase(it);
  }
}

std::map<int, SdlPainter::Raster>::iterator SdlPainter::nearest(Art& a, int key) {
  auto it = a.rasters.find(key);
  if (it != a.rasters.end() || !a.source.svg) return it;
  // A size within a tenth of one already rasterized (a pulse, a small change of scale) shares it,
  // stretched.
  int closest = key;
  for (auto r = a.rasters.begin(); r != a.rasters.end(); ++r) {
    const int off = std::abs(r->first - key);
    if (10 * off <= key && off < closest) {
      it = r;
      closest = off;
    }
  }
  return it;
}

void SdlPainter::expect(const std::vector<Drawing>& drawings) {
  // Nothing is made ahead before the first frame is on the screen: on one core the workers would take
  // time from the window's start.
  if (frame_ <= 1) {
    beforeFirst_ = drawings;
    return;
  }
  std::set<RasterName> wanted;
  for (const Drawing& d : drawings) {
    // A file that cannot be read is reported when it is drawn, if it ever is.
    Art* found = quietArt(d.art);
    if (!found) continue;
    Art& a = *found;
    // A PNG has one raster at its own size, made when it is first drawn.
    if (a.broken || !a.source.svg) continue;
    float pw = d.pixelWidth, ph = d.pixelHeight;
    if (d.fit) {
      const float shape = a.source.extent.width / a.source.extent.height;
      pw = std::min(d.pixelWidth, d.pixelHeight * shape);
      ph = pw / shape;
    }
    const int key = rasterKey(a.source, pw, ph);
    // Of a drawing wider than the view, the part in sight.
    const std::string* partName = nullptr;
    Art* part = !d.fit && (d.shownFrom > 0 || d.shownTo < 1)
                    ? cut(a, d.art, key, d.shownFrom, d.shownTo, partName)
                    : nullptr;
    if (part) {
      if (!part->rasters.contains(part->cropKey) && cache_ && cache_->holds(part->source, part->cropKey))
        continue;
      wanted.insert({*partName, part->cropKey});
      if (queue_ && !part->rasters.contains(part->cropKey) && !asked_.contains({*partName, part->cropKey})) {
        queue_->want(*partName, part->source, part->cropKey);
        if (queue_->wanted(*partName, part->cropKey)) asked_.insert({*partName, part->cropKey});
      }
      continue;
    }
    if (auto it = nearest(a, key); it != a.rasters.end()) {
      wanted.insert({d.art, it->first});
      continue;
    }
    if (cache_ && cache_->holds(a.source, key)) continue;
    wanted.insert({d.art, key});
    if (queue_ && !asked_.contains({d.art, key})) {
      queue_->want(d.art, a.source, key);
      if (queue_->wanted(d.art, key)) asked_.insert({d.art, key});
    }
  }
  // What was asked for and is expected no more is not made, unless a worker has it in hand already.
  for (auto it = asked_.begin(); it != asked_.end();) {
    if (!wanted.contains(*it) && queue_->cancel(it->first, it->second)) {
      it = asked_.erase(it);
    } else {
      ++it;
    }
  }
  expected_ = std::move(wanted);
  // A large raster expected no more (the last scene's background) goes as soon as a frame does not draw
  // it, rather than after kKeepFrames: the next scene's are already being made beside it.
  leaving_.clear();
  for (auto& [name, a] : art_) {
    for (const auto& [key, r] : a.rasters) {
      if (static_cast<long>(r.textureWidth) * r.textureHeight >= kLargePixels &&
          !expected_.contains({name, key}))
        leaving_.insert({name, key});
    }
  }
  letGo();
}

void SdlPainter::letGo() {
  for (auto it = leaving_.begin(); it != leaving_.end();) {
    auto a = art_.find(it->first);
    auto r = a == art_.end() ? std::map<int, Raster>::iterator{} : a->second.rasters.find(it->second);
    if (a != art_.end() && r != a->second.rasters.end() && r->second.used == frame_) {
      ++it;
      continue;
    }
    if (a != art_.end() && r != a->second.rasters.end()) {
      release(r->second);
      a->second.rasters.erase(r);
    }
    it = leaving_.erase(it);
  }
}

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
  if (SDL_GetRendererOutputSize(r_, &outW, &outH) == 0 && vp.x == 0 && vp.y == 0 && vp.w == outW &&
      vp.h == outH && width_ == outW && height_ == outH) {
    SDL_RenderClear(r_);
  } else {
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    const SDL_Rect all{0, 0, width_, height_};
    SDL_RenderFillRect(r_, &all);
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void SdlPainter::end() {
  clearUnder(nullptr);
  if (!leaving_.empty()) letGo();
  hiddenFrames_ = hiddenNow_ ? hiddenFrames_ + 1 : 0;
  hiddenNow_ = false;
  if (hiddenFrames_ > kHiddenWait) letGoHidden();
  if (frame_ % kSweepEvery == 0) sweep();
}

void SdlPainter::letGoHidden() {
  int left = kLetGoHiddenPerFrame;
  for (auto& [name, a] : art_) {
    for (auto it = a.rasters.begin(); it != a.rasters.end() && left > 0;) {
      if (it->second.used == frame_ || expected_.contains({name, it->first})) {
        ++it;
        continue;
      }
      release(it->second);
      it = a.rasters.erase(it);
      --left;
    }
    if (left == 0) return;
  }
}

void SdlPainter::sweep() {
  for (auto& [name, a] : art_) {
    std::erase_if(a.rasters, [this, &name = name](auto& entry) {
      if (frame_ - entry.second.used <= kKeepFrames || expected_.contains({name, entry.first})) return false;
      release(entry.second);
      return true;
    });
  }
  // A part nothing holds or waits for is forgotten with its drawing.
  std::erase_if(art_, [this](const auto& entry) {
    const Art& a = entry.second;
    return a.isCrop && a.rasters.empty() && !asked_.contains({entry.first, a.cropKey}) &&
           !expected_.contains({entry.first, a.cropKey});
  });
  std::erase_if(texts_, [this](auto& entry) {
    if (frame_ - entry.second.used <= kKeepFrames) return false;
    SDL_DestroyTexture(entry.second.texture);
    return true;
  });
}

bool SdlPainter::hasRaster(const std::string& name, int longSide) const {
  auto it = art_.find(name);
  return it != art_.end() && it->second.rasters.contains(longSide);
}

long SdlPainter::rasterPixels(const std::string& name) const {
  long pixels = 0;
  for (auto it = art_.lower_bound(name); it != art_.end() && it->first.compare(0, name.size(), name) == 0;
       ++it) {
    if (it->first != name && !(it->second.isCrop && it->first[name.size()] == '#')) continue;
    for (const auto& [key, r] : it->second.rasters)
      pixels += static_cast<long>(r.textureWidth) * r.textureHeight;
  }
  return pixels;
}

void SdlPainter::release(const Raster& r) {
  SDL_DestroyTexture(r.texture);
  if (r.pixels) SDL_FreeSurface(r.pixels);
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

SdlPainter::Art* SdlPainter::quietArt(const std::string& name) {
  if (auto it = art_.find(name); it != art_.end()) return &it->second;
  Art a;
  std::string why;
  if (!readArt(artDir_ + "/" + name, a.source, why)) return nullptr;
  a.loaded = true;
  return &(art_[name] = std::move(a));
}

float SdlPainter::aspect(const std::string& name) {
  Art& a = art(name);
  if (a.broken) return 1.0f;
  if (!a.source.svg && a.source.extent.width <= 0) raster(a, name, 1, 1);  // PNG: its size comes with it
  const ArtExtent& e = a.source.extent;
  return e.width > 0 && e.height > 0 ? e.width / e.height : 1.0f;
}

SdlPainter::Raster* SdlPainter::raster(Art& a, const std::string& name, float pixelWidth, float pixelHeight) {
  if (a.broken) return nullptr;
  return rasterAt(a, name, rasterKey(a.source, pixelWidth, pixelHeight));
}

SdlPainter::Art* SdlPainter::cut(Art& whole, const std::string& wholeName, int key, double shownFrom,
                                 double shownTo, const std::string*& name) {
  if (whole.moves || whole.isCrop || whole.broken || !whole.source.svg) return nullptr;
  if (whole.croppable < 0) whole.croppable = croppable(whole.source) ? 1 : 0;
  if (whole.croppable == 0) return nullptr;
  // A whole raster made already serves.
  if (nearest(whole, key) != whole.rasters.end()) return nullptr;
  // A part made or on its way that holds what is in sight serves (the last one used, first); one that
  // does not means the drawing has moved (or the window has changed) since it was made.
  auto serves = [&](const Art& part) {
    const double drawn = part.crop.drawn;
    return part.wholeKey == key && part.crop.from <= shownFrom * drawn + 1e-6 &&
           std::min<double>(part.crop.to, drawn) >= shownTo * drawn - 1e-6;
  };
  auto held = [&](const std::string& partName, const Art& part) {
    return !part.broken && (part.rasters.contains(part.cropKey) || asked_.contains({partName, part.cropKey}));
  };
  if (auto last = art_.find(whole.lastPart);
      last != art_.end() && held(last->first, last->second) && serves(last->second)) {
    name = &last->first;
    return &last->second;
  }
  ArtCrop want;
  if (!cropFor(whole.source, key, shownFrom, shownTo, want)) return nullptr;
  const std::string prefix = wholeName + "#" + std::to_string(key) + ":";
  bool other = false;
  for (auto it = art_.lower_bound(prefix); it != art_.end() && it->first.starts_with(prefix); ++it) {
    if (!held(it->first, it->second)) continue;
    if (serves(it->second)) {
      whole.lastPart = it->first;
      name = &it->first;
      return &it->second;
    }
    other = true;
  }
  if (other) {
    // What shows of it changes: from now on it is drawn whole, which serves wherever it goes.
    whole.moves = true;
    return nullptr;
  }
  ArtSource source;
  int cropKey = 0;
  if (!cropArt(whole.source, key, want, source, cropKey)) return nullptr;
  auto made = art_.try_emplace(cropName(wholeName, key, want)).first;
  whole.lastPart = made->first;
  name = &made->first;
  Art& part = made->second;
  part.loaded = true;
  part.broken = false;
  part.source = std::move(source);
  part.isCrop = true;
  part.crop = want;
  part.wholeKey = key;
  part.cropKey = cropKey;
  return &part;
}

SdlPainter::Raster* SdlPainter::rasterAt(Art& a, const std::string& name, int key) {
  if (a.broken) return nullptr;
  // Any size that none already made serves is rasterized at its whole-pixel size and drawn pixel for
  // pixel.
  auto it = nearest(a, key);
  if (it != a.rasters.end()) {
    it->second.used = frame_;
    return &it->second;
  }
  std::string why;
  RasterImage img;
  const bool queued = queue_ && queue_->take(name, key, img, why);
  if (queued) asked_.erase({name, key});
  // Not asked of the queue: read back from the disk when start-up kept it there, else made here.
  const bool made =
      queued ? img.surface != nullptr
             : (cache_ && cache_->load(a.source, key, img)) || rasterizeArt(a.source, key, img, why);
  if (!made) {
    a.broken = true;
    warn(name, why);
    return nullptr;
  }
  return make(a, name, key, img);
}

SdlPainter::Raster* SdlPainter::make(Art& a, const std::string& name, int key, const RasterImage& img) {
  if (!img.surface) return nullptr;
  if (!a.source.svg)
    a.source.extent = {static_cast<float>(img.surface->w), static_cast<float>(img.surface->h)};
  const int tw = img.surface->w, th = img.surface->h;
  // In the raster's own format, which every renderer takes: made from a surface, SDL would copy a
  // picture into the renderer's first format before the upload, a second picture's worth of memory.
  SDL_Texture* t = SDL_CreateTexture(r_, img.surface->format->format, SDL_TEXTUREACCESS_STATIC, tw, th);
  if (t && SDL_UpdateTexture(t, nullptr, img.surface->pixels, img.surface->pitch) != 0) {
    SDL_DestroyTexture(t);
    t = nullptr;
  }
  SDL_Surface* kept = software_ && t ? img.surface : nullptr;
  if (!kept) SDL_FreeSurface(img.surface);
  if (!t) {
    // Too large for this renderer, or out of memory: not the file's fault, so it may work later.
    std::fprintf(stderr, "loaf: warning: art \"%s\": no texture at %d px: %s\n", name.c_str(), key,
                 SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return &(a.rasters[key] = Raster{t, kept, frame_, tw, th, img.width, img.height, img.opaque, {}});
}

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
  int texWidth = 0, texHeight = 0;
  if (texture && SDL_QueryTexture(texture, nullptr, nullptr, &texWidth, &texHeight) != 0) return;
  clipQuad(q, static_cast<float>(width_), static_cast<float>(height_), texWidth, texHeight, geometry_);
  if (geometry_.indices.empty()) return;
  vertices_.resize(geometry_.corners.size());
  const SDL_Color c = toSdl(color);
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    const Corner& k = geometry_.corners[i];
    vertices_[i].position = {k.x, k.y};
    vertices_[i].color = c;
    vertices_[i].tex_coord = {k.u, k.v};
  }
  SDL_RenderGeometry(r_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                     geometry_.indices.data(), static_cast<int>(geometry_.indices.size()));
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
      if (nearest(a, key) == a.rasters.end() && !asked_.contains({name, key})) {
        queue_->want(name, a.source, key);
        if (queue_->wanted(name, key)) asked_.insert({name, key});
      }
    }
    return;
  }
  // A drawing wider than the target, upright, is drawn from a raster of the part in sight.
  double from = 0, to = 1;
  if (a.source.svg && !a.moves && shownPart(q, static_cast<float>(width_), from, to)) {
    const std::string* partName = nullptr;
    if (Art* part = cut(a, name, rasterKey(a.source, pixelWidth, pixelHeight), from, to, partName)) {
      if (Raster* r = rasterAt(*part, *partName, part->cropKey)) {
        // The quad over those columns: the whole drawing's edges moved in to the part's.
        const double x0 = q.c[0].x, span = static_cast<double>(q.c[1].x) - x0;
        const double drawn = part->crop.drawn;
        const auto left = static_cast<float>(x0 + span * part->crop.from / drawn);
        const auto right = static_cast<float>(x0 + span * std::min<double>(part->crop.to, drawn) / drawn);
        Quad pq = q;
        pq.c[0].x = pq.c[3].x = left;
        pq.c[1].x = pq.c[2].x = right;
        put(r->texture, r->textureWidth, r->textureHeight, r->width, r->height, r->opaque, r->state, pq, tint,
            r->pixels);
        return;
      }
    }
  }
  Raster* r = raster(a, name, pixelWidth, pixelHeight);
  if (!r) return;
  put(r->texture, r->textureWidth, r->textureHeight, r->width, r->height, r->opaque, r->state, q, tint,
      r->pixels);
}

void SdlPainter::put(SDL_Texture* t, int tw, int th, int w, int h, bool opaque, TextureState& state,
                     const Quad& q, Color tint, const SDL_Surface* pixels) {
  const SDL_Color c = toSdl(tint);
  const bool blend = !(opaque && c.a == 255);
  if (blend != state.blending) {
    SDL_SetTextureBlendMode(t, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    state.blending = blend;
  }
  // A picture shown upright at the whole-pixel size of its raster is copied pixel for pixel.
  const Corner* k = q.c;
  const bool whole = k[0].y == k[1].y && k[2].y == k[3].y && k[0].x == k[3].x && k[1].x == k[2].x &&
                     k[0].u == 0 && k[0].v == 0 && k[2].u == 1 && k[2].v == 1;
  const bool exact = whole && std::lround(k[1].x - k[0].x) == w && std::lround(k[3].y - k[0].y) == h;
  // Each texel lands on one pixel of such a copy: sampled at a point, which costs a software GL far
  // less than blending four texels that come out the same. Stretched or turned, it is sampled smoothly.
  if (exact == state.smooth) {
    // The renderers read a texture's sampling when they carry out the queued drawing, not when it was
    // queued: what this frame queued of it is drawn first. (Each present carries out the queue.)
    if (state.drawn == frame_) SDL_RenderFlush(r_);
    SDL_SetTextureScaleMode(t, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    state.smooth = !exact;
  }
  state.drawn = frame_;
  if (exact) {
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
  clearUnder(nullptr);
  if (pixels && !upright(q)) {
    putResampled(pixels, w, h, q, tint);
    return;
  }
  // Only the part of the texture the picture covers is stretched over the quad.
  Quad inner = q;
  const float su = static_cast<float>(w) / static_cast<float>(tw);
  const float sv = static_cast<float>(h) / static_cast<float>(th);
  for (Corner& corner : inner.c) {
    corner.u *= su;
    corner.v *= sv;
  }
  quad(t, inner, tint);
}

void SdlPainter::putResampled(const SDL_Surface* src, int w, int h, const Quad& q, Color tint) {
  for (const Corner& k : q.c) {
    if (!std::isfinite(k.x) || !std::isfinite(k.y) || !std::isfinite(k.u) || !std::isfinite(k.v)) return;
  }
  // The quad is a parallelogram: the target point c0 + a (c1 - c0) + b (c3 - c0), for a and b from 0
  // to 1, shows the texel (u0, v0) + a (u1 - u0, v1 - v0) + b (u3 - u0, v3 - v0) of the covered part.
  const Corner* c = q.c;
  const double e1x = c[1].x - c[0].x, e1y = c[1].y - c[0].y;
  const double e3x = c[3].x - c[0].x, e3y = c[3].y - c[0].y;
  const double det = e1x * e3y - e1y * e3x;
  if (!(std::fabs(det) > 1e-9)) return;
  const double u0 = c[0].u * w, v0 = c[0].v * h;
  const double du1 = c[1].u * w - u0, dv1 = c[1].v * h - v0;
  const double du3 = c[3].u * w - u0, dv3 = c[3].v * h - v0;
  // How a and b change per pixel along x and along y, and how many pixels a whole unit of each spans
  // across the quad (for the pixels its edges cut).
  const double ax = e3y / det, ay = -e3x / det;
  const double bx = -e1y / det, by = e1x / det;
  const double aPixels = 1 / std::hypot(ax, ay), bPixels = 1 / std::hypot(bx, by);
  float fx0 = c[0].x, fx1 = fx0, fy0 = c[0].y, fy1 = fy0;
  for (const Corner& k : q.c) {
    fx0 = std::min(fx0, k.x);
    fx1 = std::max(fx1, k.x);
    fy0 = std::min(fy0, k.y);
    fy1 = std::max(fy1, k.y);
  }
  const float fx2 = c[1].x + c[3].x - c[0].x, fy2 = c[1].y + c[3].y - c[0].y;
  fx0 = std::min(fx0, fx2);
  fx1 = std::max(fx1, fx2);
  fy0 = std::min(fy0, fy2);
  fy1 = std::max(fy1, fy2);
  // The corners may lie far beyond the target: bounded before they become whole pixels.
  auto bound = [](double v, int limit) {
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  const int x0 = bound(std::floor(fx0), width_), x1 = bound(std::ceil(fx1), width_);
  const int y0 = bound(std::floor(fy0), height_), y1 = bound(std::ceil(fy1), height_);
  const int bw = x1 - x0, bh = y1 - y0;
  if (bw <= 0 || bh <= 0) return;
  const SDL_Color t = toSdl(tint);
  const auto* base = static_cast<const std::uint8_t*>(src->pixels);
  const int pitch = src->pitch;
  auto channel = [](double value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0) + 0.5); };
  resampled_.assign(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh), 0u);
  for (int py = 0; py < bh; ++py) {
    // At the centre of the row's first pixel.
    const double rx = x0 + 0.5 - c[0].x, ry = y0 + py + 0.5 - c[0].y;
    double pa = rx * ax + ry * ay, pb = rx * bx + ry * by;
    std::uint32_t* out = resampled_.data() + static_cast<std::size_t>(py) * static_cast<std::size_t>(bw);
    for (int px = 0; px < bw; ++px, pa += ax, pb += bx) {
      // The share of the pixel inside the quad, from its centre's distance to the nearest edges: the
      // edges come out smooth, and a pixel well inside is whole.
      const double coverA = std::clamp(0.5 + std::min(pa, 1 - pa) * aPixels, 0.0, 1.0);
      const double coverB = std::clamp(0.5 + std::min(pb, 1 - pb) * bPixels, 0.0, 1.0);
      const double cover = coverA * coverB;
      if (cover <= 0) continue;
      // Sampled between the four nearest texels, the edge texels held beyond the edge, as the GL path
      // samples. Premultiplied, so that a clear texel lends no colour of its own.
      const double u = std::clamp(u0 + pa * du1 + pb * du3, 0.0, static_cast<double>(w)) - 0.5;
      const double v = std::clamp(v0 + pa * dv1 + pb * dv3, 0.0, static_cast<double>(h)) - 0.5;
      const double fu = u - std::floor(u), fv = v - std::floor(v);
      const int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
      double sum[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const int tu = std::clamp(iu + (k & 1), 0, w - 1), tv = std::clamp(iv + (k >> 1), 0, h - 1);
        const double weight = ((k & 1) ? fu : 1 - fu) * ((k >> 1) ? fv : 1 - fv);
        const std::uint8_t* texel = base + static_cast<std::ptrdiff_t>(tv) * pitch + tu * 4;
        const double alpha = texel[3] * weight;
        sum[0] += texel[0] * alpha;
        sum[1] += texel[1] * alpha;
        sum[2] += texel[2] * alpha;
        sum[3] += alpha;
      }
      if (sum[3] <= 0) continue;
      // RGBA in memory order, as the scratch texture holds it, tinted as a texture's colour would be.
      const std::uint8_t bytes[4] = {
          channel(sum[0] / sum[3] * t.r / 255), channel(sum[1] / sum[3] * t.g / 255),
          channel(sum[2] / sum[3] * t.b / 255), channel(sum[3] * cover * t.a / 255)};
      std::memcpy(&out[px], bytes, 4);
    }
  }
  if (!scratch_ || scratchWidth_ < bw || scratchHeight_ < bh) {
    if (scratch_) SDL_DestroyTexture(scratch_);
    scratchWidth_ = std::max(bw, scratchWidth_);
    scratchHeight_ = std::max(bh, scratchHeight_);
    scratch_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, scratchWidth_,
                                 scratchHeight_);
    if (!scratch_) return;
    SDL_SetTextureBlendMode(scratch_, SDL_BLENDMODE_BLEND);
  }
  // What was queued from the scratch texture is drawn before it is written again.
  SDL_RenderFlush(r_);
  const SDL_Rect part{0, 0, bw, bh};
  if (SDL_UpdateTexture(scratch_, &part, resampled_.data(), bw * 4) != 0) return;
  const SDL_Rect dst{x0, y0, bw, bh};
  SDL_RenderCopy(r_, scratch_, &part, &dst);
}

void SdlPainter::fill(const Quad& q, Color color) {
  if (color.a <= 0.0f) return;
  clearUnder(nullptr);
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
  int points = std::clamp(static_cast<int>(std::lround(linePixels / heightPerPoint_)), 4, 512);
  // Large texts go up in steps, so that one pulsing in size reuses a few rasters.
  if (points > 64) points = std::min(512, (points + 4) / 8 * 8);
  return points;
}

SdlPainter::Text* SdlPainter::textFor(const TextStyle& style) {
  const int asked = pointSizeFor(style.pixelSize);
  if (asked <= 0) return nullptr;
  // The wrap width in the pixels of a point size.
  auto wrapAt = [&](int points) {
    if (style.wrapPixels <= 0) return 0.0f;
    const float scale = style.pixelSize / (static_cast<float>(points) * heightPerPoint_);
    return std::max(1.0f, std::floor(style.wrapPixels / scale));
  };
  // One texture serves every style that renders alike at a whole point size.
  TextStyle key = style;
  key.pixelSize = static_cast<float>(asked);
  key.wrapPixels = wrapAt(asked);
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.used = frame_;
    return &it->second;
  }
  TTF_Font* f = font(asked);
  if (!f) return nullptr;
  // A text far larger than the screen is rendered smaller and stretched, so that its texture stays
  // within kMaxTextSide on each side whatever its size and length.
  int points = asked;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, style.text.c_str(), &w, &h) == 0 && w > 0 && h > 0) {
    const double wrap = wrapAt(asked);
    const double lines = (wrap > 0 && w > wrap ? std::ceil(w / wrap) : 1.0) +
                         static_cast<double>(std::count(style.text.begin(), style.text.end(), '\n'));
    const double over = std::max(wrap > 0 ? std::min<double>(w, wrap) : w, lines * h) / kMaxTextSide;
    if (over > 1) points = std::max(4, static_cast<int>(std::floor(asked / over)));
  }
  if (points != asked && !(f = font(points))) return nullptr;
  TTF_SetFontWrappedAlign(f, style.align == Align::left    ? TTF_WRAPPED_ALIGN_LEFT
                             : style.align == Align::right ? TTF_WRAPPED_ALIGN_RIGHT
                                                           : TTF_WRAPPED_ALIGN_CENTER);
  // White, so that the vertex colour gives the text its colour.
  const Uint32 wrap = static_cast<Uint32>(wrapAt(points));
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, style.text.c_str(), SDL_Color{255, 255, 255, 255}, wrap);
  if (!s) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, s);
  Text entry{t, s->w, s->h, points, frame_, {}};
  SDL_FreeSurface(s);
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return &(texts_[key] = entry);
}

TextBox SdlPainter::measure(const TextStyle& style) {
  const Text* t = textFor(style);
  if (!t) return {};
  // Reported at the size asked for, whatever point size rendered it.
  const float k = style.pixelSize / (static_cast<float>(t->points) * heightPerPoint_);
  return {true, static_cast<int>(std::lround(static_cast<float>(t->width) * k)),
          static_cast<int>(std::lround(static_cast<float>(t->height) * k))};
}

void SdlPainter::text(const TextStyle& style, const Quad& q, Color color) {
  if (color.a <= 0.0f) return;
  if (Text* t = textFor(style)) {
    put(t->texture, t->width, t->height, t->width, t->height, false, t->state, q, color);
  }
}

}  // namespace loaf
