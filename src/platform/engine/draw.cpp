#include "platform/engine/draw.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/engine/engine.hpp"
#include "platform/engine/screen_marks.hpp"
#include "platform/services/ad_service.hpp"

namespace loaf {

Quad Quad::rect(float x0, float y0, float x1, float y1) {
  Quad q;
  q.c[0] = {x0, y0, 0, 0};
  q.c[1] = {x1, y0, 1, 0};
  q.c[2] = {x1, y1, 1, 1};
  q.c[3] = {x0, y1, 0, 1};
  return q;
}

bool TextStyle::operator<(const TextStyle& o) const {
  return std::tie(text, pixelSize, wrapPixels, align) < std::tie(o.text, o.pixelSize, o.wrapPixels, o.align);
}

// ---- The null painter ----

void NullPainter::begin(int w, int h, float ppu, Color bg) {
  ++frames;
  calls.clear();
  width = w;
  height = h;
  pixelsPerUnit = ppu;
  background = bg;
}

void NullPainter::image(const std::string& art, float pw, float ph, const Quad& quad, Color tint) {
  calls.push_back({Call::Kind::image, art, quad, tint, pw, ph});
}

float NullPainter::aspect(const std::string& art) {
  auto it = aspects.find(art);
  return it == aspects.end() ? 1.0f : it->second;
}

TextBox NullPainter::measure(const TextStyle& style) {
  const float w = 0.5f * style.pixelSize * static_cast<float>(style.text.size());
  return {true, static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(style.pixelSize))};
}

void NullPainter::text(const TextStyle& style, const Quad& quad, Color color) {
  calls.push_back({Call::Kind::text, style.text, quad, color, 0, style.pixelSize});
}

void NullPainter::fill(const Quad& quad, Color color) {
  calls.push_back({Call::Kind::fill, "", quad, color, 0, 0});
}

std::vector<NullPainter::Call> NullPainter::of(Call::Kind kind) const {
  std::vector<Call> out;
  for (const Call& c : calls) {
    if (c.kind == kind) out.push_back(c);
  }
  return out;
}

std::vector<std::string> NullPainter::images() const {
  std::vector<std::string> out;
  for (const Call& c : calls) {
    if (c.kind == Call::Kind::image) out.push_back(c.what);
  }
  return out;
}

// ---- Fitting the play area ----

Viewport fitViewport(int w, int h) {
  if (w <= 0 || h <= 0) return {0, 0, std::max(w, 1), std::max(h, 1)};
  const double aspect = static_cast<double>(w) / h;
  if (aspect < 4.0 / 3.0) {
    const int vh = std::max(1, static_cast<int>(std::lround(w * 3.0 / 4.0)));
    return {0, (h - vh) / 2, w, vh};
  }
  if (aspect > 21.0 / 9.0) {
    const int vw = std::max(1, static_cast<int>(std::lround(h * 21.0 / 9.0)));
    return {(w - vw) / 2, 0, vw, h};
  }
  return {0, 0, w, h};
}

// ---- The scene ----

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr Color kInk{0.29f, 0.2f, 0.15f, 1.0f};  // the outline colour of the art, for words

float lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

Color lerp(const Color& a, const Color& b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// Maps scene coordinates to the target's pixels.
struct Camera {
  const Engine& e;
  Corner at(const Vec3& w, float u, float v) const {
    const Vec3 s = e.worldToScreen(w);
    return {s.x, s.y, u, v};
  }
  // A quad of a local rectangle [x0, x1] x [y0, y1] through a transform (y up: y1 is the top).
  Quad through(const Affine& t, float x0, float y0, float x1, float y1) const {
    Quad q;
    q.c[0] = at(t.apply(x0, y1), 0, 0);
    q.c[1] = at(t.apply(x1, y1), 1, 0);
    q.c[2] = at(t.apply(x1, y0), 1, 1);
    q.c[3] = at(t.apply(x0, y0), 0, 1);
    return q;
  }
  // An axis-aligned world rectangle.
  Quad box(float x0, float y0, float x1, float y1) const { return through(Affine{}, x0, y0, x1, y1); }
};

struct Item {
  int layer = 0;  // drawLayer: the scene, the screen-space layer, its panels above the banner
  int order = 0;
  std::uint64_t sceneOrder = 0;
  int part = 0;  // 0 sprite, 1 text, 2 particles, 3 a hint's picture
  SceneObject obj;
  std::size_t decal = 0;
  auto key() const { return std::tie(layer, order, sceneOrder, part); }
};

void drawSprite(const Engine& e, const Camera& cam, SceneObject h, const Object& o, Painter& p) {
  const Sprite& s = *o.sprite;
  const std::string& art = o.look.art.empty() ? s.art : o.look.art;
  if (art.empty() || s.color.a <= 0.0f) return;
  const SpriteDesc& d = s.desc;
  const Affine t = e.world().drawTransform(h);
  const float ppu = e.pixelsPerUnit();
  const float sx = ppu * std::hypot(t.a, t.c);
  const float sy = ppu * std::hypot(t.b, t.d);
  const float pw = d.width * sx;
  const float ph = d.height * sy;
  if (pw <= 0.0f || ph <= 0.0f) return;
  const float x0 = -d.pivotX * d.width;
  const float y0 = -d.pivotY * d.height;
  p.image(art, pw, ph, cam.through(t, x0, y0, x0 + d.width, y0 + d.height), s.color);
  // What the look lays over it (a face's eyelids), in its own coordinates and with its alpha.
  for (const Look::Overlay& ov : o.look.overlays) {
    const Color c{ov.color.r, ov.color.g, ov.color.b, ov.color.a * s.color.a};
    p.image(ov.art, (ov.x1 - ov.x0) * sx, (ov.y1 - ov.y0) * sy, cam.through(t, ov.x0, ov.y0, ov.x1, ov.y1),
            c);
  }
}

Align alignOf(const std::string& a) {
  if (a == "left") return Align::left;
  if (a == "right") return Align::right;
  return Align::center;
}

void drawText(const Engine& e, const Camera& cam, SceneObject h, const TextDesc& d, Painter& p) {
  if (d.text.empty() || d.color.a <= 0.0f) return;
  const Affine t = e.world().drawTransform(h);
  const float ppu = e.pixelsPerUnit();
  const float sx = std::hypot(t.a, t.c);
  const float sy = std::hypot(t.b, t.d);
  if (sx <= 0.0f || sy <= 0.0f) return;
  TextStyle style{d.text, d.size * ppu * sy, d.width * ppu * sx, alignOf(d.align)};
  if (style.pixelSize < 1.0f) return;
  TextBox box = p.measure(style);
  // A text given a box shrinks until its lines fit in it: some languages say the same thing in longer
  // words, and the font's wrapping differs a little from one pixel size to the next.
  const float limit = d.height * ppu * sy;
  auto overflows = [&] {
    return box.ok && ((limit > 0.0f && static_cast<float>(box.height) > limit + 0.5f) ||
                      (limit > 0.0f && style.wrapPixels > 0.0f &&
                       static_cast<float>(box.width) > style.wrapPixels + 0.5f));
  };
  for (int i = 0; i < 10 && overflows() && style.pixelSize * 0.92f >= 1.0f; ++i) {
    style.pixelSize *= 0.92f;
    box = p.measure(style);
  }
  if (!box.ok || box.width <= 0 || box.height <= 0) return;
  const float w = static_cast<float>(box.width) / (ppu * sx);
  const float ht = static_cast<float>(box.height) / (ppu * sy);
  const float x0 = style.align == Align::left ? 0.0f : (style.align == Align::right ? -w : -w / 2);
  p.text(style, cam.through(t, x0, -ht / 2, x0 + w, ht / 2), d.color);
}

void drawParticles(const Engine& e, const Camera& cam, const Emitter& em, Painter& p) {
  const ParticleDesc& d = em.desc;
  if (d.sprite.empty()) return;
  const float ppu = e.pixelsPerUnit();
  const float aspect = p.aspect(d.sprite);
  const Color last = d.colors.empty() ? Color{} : d.colors.back();
  for (const Particle& pt : em.particles) {
    const float f = pt.life > 0.0f ? std::clamp(pt.age / pt.life, 0.0f, 1.0f) : 1.0f;
    const float size = lerp(d.sizeStart, d.sizeEnd, f);
    const float held = 1.0f - d.fade;
    const float turned = f <= held ? 0.0f : (d.fade > 0.0f ? (f - held) / d.fade : 1.0f);
    const Color c = lerp(pt.color, last, turned);
    if (size <= 0.0f || c.a <= 0.0f) continue;
    // The larger side of the art is the particle's size.
    const float w = aspect >= 1.0f ? size : size * aspect;
    const float h = aspect >= 1.0f ? size / aspect : size;
    Affine t;
    const float r = pt.rot * kDegToRad;
    t.a = std::cos(r);
    t.b = -std::sin(r);
    t.c = std::sin(r);
    t.d = std::cos(r);
    t.tx = pt.x;
    t.ty = pt.y;
    p.image(d.sprite, w * ppu, h * ppu, cam.through(t, -w / 2, -h / 2, w / 2, h / 2), c);
  }
}

// An outline of a target-pixel rectangle, `thick` pixels wide.
void outline(Painter& p, float x0, float y0, float x1, float y1, float thick, Color c) {
  p.fill(Quad::rect(x0, y0, x1, y0 + thick), c);
  p.fill(Quad::rect(x0, y1 - thick, x1, y1), c);
  p.fill(Quad::rect(x0, y0 + thick, x0 + thick, y1 - thick), c);
  p.fill(Quad::rect(x1 - thick, y0 + thick, x1, y1 - thick), c);
}

// A line of words at a target-pixel position (left edge, vertical centre), on a backing when one is given.
void label(Painter& p, const std::string& words, float x, float y, float px, Color c,
           Color backing = {1, 1, 1, 0}) {
  TextStyle style{words, px, 0, Align::left};
  const TextBox box = p.measure(style);
  if (!box.ok) return;
  const float w = static_cast<float>(box.width);
  const float h = static_cast<float>(box.height);
  if (backing.a > 0) p.fill(Quad::rect(x - 2, y - h / 2, x + w + 2, y + h / 2), backing);
  p.text(style, Quad::rect(x, y - h / 2, x + w, y + h / 2), c);
}

}  // namespace

void SceneDrawer::draw(Engine& e, Painter& p, const DrawOptions& options) {
  p.begin(e.viewportWidth(), e.viewportHeight(), e.pixelsPerUnit(), e.background());
  // A full-screen ad hides the whole scene: only the ad is drawn, so the scene's pictures need not be
  // held (or ready) while it shows. A scene that brings its ad up as it starts shows the ad from its
  // first frame, before its controller has run, rather than one frame of itself first.
  const AdService* ads = e.services().ads;
  AdService::Cover cover = ads ? ads->cover() : AdService::Cover::nothing;
  if (ads && cover == AdService::Cover::nothing && e.sceneUnstarted() && ads->showsNow(e.shownAd()))
    cover = e.shownAd();
  if (cover == AdService::Cover::nothing) {
    drawScene(e, p);
  } else {
    p.sceneHidden();
  }
  drawAdCover(e, p, cover);
  if (options.overlay) drawOverlay(e, p);
  expectAhead(e, p);
  p.end();
}

void SceneDrawer::drawScene(Engine& e, Painter& p) {
  const World& world = e.world();
  const Camera cam{e};

  std::vector<Item> items;
  items.reserve(world.size());
  for (SceneObject h : world.all()) {
    const Object* o = world.get(h);
    if (!o->sprite && !o->text && !(o->emitter && !o->emitter->particles.empty())) continue;
    if (!world.activeInHierarchy(h)) continue;
    const int layer = drawLayer(*o);
    if (o->sprite) items.push_back({layer, o->sprite->order, o->sceneOrder, 0, h});
    if (o->text) items.push_back({layer, o->text->order, o->sceneOrder, 1, h});
    if (o->emitter && !o->emitter->particles.empty()) {
      items.push_back({layer, o->emitter->desc.order, o->sceneOrder, 2, h});
    }
  }
  const std::vector<Decal>& decals = e.answers().decals();
  for (std::size_t i = 0; i < decals.size(); ++i) {
    items.push_back({decals[i].layer, decals[i].order, ~std::uint64_t{0}, 3, SceneObject{}, i});
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key() < b.key(); });
  const float ppu = e.pixelsPerUnit();
  bool bannerDrawn = false;
  for (const Item& it : items) {
    // The banner goes over the scene and its screen-space layer, under the panels for grown-ups.
    if (it.layer == 2 && !bannerDrawn) {
      drawBanner(e, p);
      bannerDrawn = true;
    }
    if (it.part == 3) {
      const Decal& d = decals[it.decal];
      p.image(d.art, d.rect.width() * ppu, d.rect.height() * ppu,
              cam.box(d.rect.min.x, d.rect.min.y, d.rect.max.x, d.rect.max.y), d.color);
      continue;
    }
    const Object& o = *world.get(it.obj);
    switch (it.part) {
      case 0:
        drawSprite(e, cam, it.obj, o, p);
        break;
      case 1:
        drawText(e, cam, it.obj, *o.text, p);
        break;
      default:
        drawParticles(e, cam, *o.emitter, p);
        break;
    }
  }
  if (!bannerDrawn) drawBanner(e, p);
}

void SceneDrawer::expectAhead(Engine& e, Painter& p) {
  using Cover = AdService::Cover;
  const AdService* ads = e.services().ads;
  const bool house = ads && ads->network() == AdService::Network::house;
  if (e.expectedSerial() != expected_.serial) {
    expected_.serial = e.expectedSerial();
    expected_.frames = 0;
    expected_.adSeen = false;
  }
  ++expected_.frames;
  // A scene brings its full-screen ad up as it starts: that ad comes first, and the scenes after it are
  // made ahead once it has come and gone (or has not come within a second), so that the pictures of
  // both are not held at once.
  const Cover own = house ? e.shownAd() : Cover::nothing;
  bool adFirst = false;
  if (own != Cover::nothing) {
    expected_.adSeen = expected_.adSeen || ads->coversGame();
    constexpr int kAdComesWithin = 60;
    adFirst = ads->coversGame() || (!expected_.adSeen && expected_.frames <= kAdComesWithin);
  }
  // The interstitial on the screen, or the one that shows next.
  const int creative =
      !house ? -1 : (ads->cover() == Cover::interstitial ? ads->creative() : ads->nextCreative());
  // A scene that brings up its full-screen ad as it starts is hidden until the ad goes: its drawings are
  // made while the ad shows, not held beside the ad's before it.
  const std::vector<Engine::NextScene>& nexts = e.nextScenes();
  std::uint32_t covered = 0;
  for (std::size_t i = 0; i < nexts.size() && i < 32; ++i) {
    if (house && ads->wouldShow(nexts[i].ad)) covered |= 1u << i;
  }
  if (expected_.told == expected_.serial && expected_.creative == creative && expected_.adFirst == adFirst &&
      expected_.covered == covered && expected_.painter == &p)
    return;
  expected_.told = expected_.serial;
  expected_.creative = creative;
  expected_.adFirst = adFirst;
  expected_.covered = covered;
  expected_.painter = &p;
  // What the scene starts with, then the scenes after it (needed the moment one loads), then what this
  // one shows later (small things mostly, and drawn soon enough if they come first).
  const std::vector<Drawing>& shown = e.shownDrawings();
  const auto later = shown.begin() + static_cast<std::ptrdiff_t>(e.shownAtStart());
  std::vector<Drawing> list(shown.begin(), later);
  const float hw = e.world().halfWidth();
  const float hh = e.world().halfHeight();
  const float ppu = e.pixelsPerUnit();
  // The house banner comes up within the scene's first second: next after what it starts with.
  if (house) list.push_back({"ad_banner.svg", 2 * hw * ppu, AdService::kBannerStrip * ppu, true});
  if (!adFirst) {
    for (std::size_t i = 0; i < nexts.size(); ++i) {
      if (i < 32 && (covered & (1u << i))) continue;
      list.insert(list.end(), nexts[i].drawings.begin(), nexts[i].drawings.end());
    }
  }
  list.insert(list.end(), later, shown.end());
  if (house) {
    // The full-screen house ads at the size drawAdCover gives them, with their close control (the
    // banner is above, at the size drawBanner gives it).
    auto wanted = [&](Cover kind) { return adFirst ? own == kind : e.nextBrings(kind); };
    std::vector<std::string> covers;
    if (wanted(Cover::interstitial))
      covers.push_back("ad_interstitial_" + std::to_string(((creative % 3) + 3) % 3) + ".svg");
    // A video's second frame shows half a second in: made with the first, as half a second is too
    // little to make it in where the frames make the rasters themselves (a browser page).
    if (wanted(Cover::video)) {
      covers.push_back("ad_video_0.svg");
      covers.push_back("ad_video_1.svg");
    }
    for (const std::string& art : covers) list.push_back({art, 2 * hw * ppu, 2 * hh * ppu, true});
    if (!covers.empty()) {
      const Rect close = e.adCloseRect();
      list.push_back({"ad_close.svg", close.width() * ppu, close.height() * ppu});
    }
  }
  p.expect(list);
}

void SceneDrawer::drawBanner(Engine& e, Painter& p) {
  const AdService* ads = e.services().ads;
  if (!ads || !ads->bannerVisible()) return;
  const Camera cam{e};
  const float hw = e.world().halfWidth();
  const float hh = e.world().halfHeight();
  const float ppu = e.pixelsPerUnit();
  // A full-width strip along the top; the banner keeps its shape inside it.
  constexpr float kStrip = AdService::kBannerStrip;
  p.fill(cam.box(-hw, hh - kStrip, hw, hh), Color{0.87f, 0.96f, 0.99f, 1.0f});
  const std::string art = "ad_banner.svg";
  const float a = p.aspect(art);
  const float w = std::min(2 * hw, kStrip * a);
  const float h = w / a;
  const float top = hh - (kStrip - h) / 2;
  p.image(art, w * ppu, h * ppu, cam.box(-w / 2, top - h, w / 2, top), Color{});
  // The word beside the badge at the banner's left end.
  const Vec3 at = e.worldToScreen({-w / 2 + w * (165.0f / 1800.0f), top - h / 2, 0});
  label(p, "Ad", at.x, at.y, h * 0.5f * ppu, kInk);
}

void SceneDrawer::drawAdCover(Engine& e, Painter& p, AdService::Cover cover) {
  const AdService* ads = e.services().ads;
  if (!ads || cover == AdService::Cover::nothing) return;
  // Before the ad is up (the first frame of the scene that brings it), it is drawn as it comes up.
  const bool up = ads->cover() == cover;
  const double seconds = up ? ads->coverSeconds() : 0.0;
  const int creative = up ? ads->creative() : ads->nextCreative();
  const Camera cam{e};
  const float hw = e.world().halfWidth();
  const float hh = e.world().halfHeight();
  const float ppu = e.pixelsPerUnit();
  p.fill(Quad::rect(0, 0, static_cast<float>(e.viewportWidth()), static_cast<float>(e.viewportHeight())),
         Color{0.18f, 0.13f, 0.1f, 1.0f});
  const bool video = cover == AdService::Cover::video;
  const int frame = static_cast<int>(seconds / 0.5) % 2;
  const std::string art = video ? "ad_video_" + std::to_string(frame) + ".svg"
                                : "ad_interstitial_" + std::to_string(((creative % 3) + 3) % 3) + ".svg";
  const float a = p.aspect(art);
  const float w = std::min(2 * hw, 2 * hh * a);
  const float h = w / a;
  const float left = -w / 2;
  const float top = h / 2;
  p.image(art, w * ppu, h * ppu, cam.box(left, -h / 2, w / 2, top), Color{});
  // Art-relative places, in the ad's own 1600 x 1000 units from its top left.
  auto art2world = [&](float ux, float uy) {
    return Vec3{left + w * ux / 1600.0f, top - h * uy / 1000.0f, 0};
  };
  if (video) {
    const float progress = static_cast<float>(std::clamp(seconds / AdService::kVideoLength, 0.0, 1.0));
    const Vec3 a0 = art2world(150, 930);
    const Vec3 a1 = art2world(1470, 910);
    p.fill(cam.box(a0.x, a0.y, a1.x, a1.y), Color{0.91f, 0.88f, 0.83f, 1.0f});
    if (progress > 0.0f) {
      p.fill(cam.box(a0.x, a0.y, a0.x + (a1.x - a0.x) * progress, a1.y), Color{1.0f, 0.79f, 0.24f, 1.0f});
    }
  }
  const Vec3 word = e.worldToScreen(art2world(225, 84));
  label(p, "Ad", word.x, word.y, h * 0.07f * ppu, kInk);
  const Rect close = e.adCloseRect();
  p.image("ad_close.svg", close.width() * ppu, close.height() * ppu,
          cam.box(close.min.x, close.min.y, close.max.x, close.max.y),
          up && ads->canClose() ? Color{} : Color{1, 1, 1, 0.35f});
}

void SceneDrawer::drawOverlay(Engine& e, Painter& p) {
  const World& world = e.world();
  const float px = std::max(12.0f, e.pixelsPerUnit() * 0.2f);
  const float thick = std::max(1.0f, std::round(e.pixelsPerUnit() / 72.0f));
  const SceneObject dropAt = dropZone(e);
  for (SceneObject h : world.all()) {
    const Object* o = world.get(h);
    if (!(o->sprite || o->text || o->collider) || !world.activeInHierarchy(h)) continue;
    const Rect r = world.bounds(h);
    const Vec3 a = e.worldToScreen({r.min.x, r.max.y, 0});
    const Vec3 b = e.worldToScreen({r.max.x, r.min.y, 0});
    const bool zone = h == dropAt;
    if (zone) p.fill(Quad::rect(a.x, a.y, b.x, b.y), Color{0.2f, 0.9f, 0.3f, 0.3f});
    outline(p, a.x, a.y, b.x, b.y, thick, zone ? Color{0.1f, 0.6f, 0.2f, 1} : Color{0.9f, 0.1f, 0.6f, 0.9f});
    const int order = o->sprite ? o->sprite->order : (o->text ? o->text->order : 0);
    label(p, o->name + " [" + std::to_string(order) + "]", a.x + 2 * thick, a.y + px * 0.6f, px,
          Color{0.6f, 0.0f, 0.35f, 1}, Color{1, 1, 1, 0.75f});
  }
  // Where the toys take taps.
  for (SceneObject h : world.all()) {
    Rect r;
    if (!e.answers().toyArea(h, r)) continue;
    const Vec3 a = e.worldToScreen({r.min.x, r.max.y, 0});
    const Vec3 b = e.worldToScreen({r.max.x, r.min.y, 0});
    outline(p, a.x, a.y, b.x, b.y, 2 * thick, Color{1.0f, 0.55f, 0.0f, 0.9f});
    label(p, "toy " + world.get(h)->name, a.x + 2 * thick, b.y - px * 0.6f, px, Color{0.7f, 0.3f, 0.0f, 1},
          Color{1, 1, 1, 0.75f});
  }
  std::string running = "sequences:";
  for (const auto& [owner, name] : e.runner().runningNames()) running += " " + name;
  p.fill(Quad::rect(0, 0, static_cast<float>(e.viewportWidth()), px * 1.4f), Color{0, 0, 0, 0.5f});
  label(p, running, 4 * thick, px * 0.7f, px, Color{1, 1, 1, 1});
}

}  // namespace loaf
