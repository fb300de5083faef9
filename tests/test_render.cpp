// Drawing: the reference frame of the render fixture, the pixels that prove its rules, the order and
// geometry the scene drawing hands to a painter, the house ads, and art that is missing or broken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/backends/sdl/art.hpp"
#include "platform/backends/sdl/sdl_main.hpp"
#include "platform/backends/sdl/software_target.hpp"
#include "platform/engine/draw.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/registry.hpp"
#include "platform/services/ad_service.hpp"

namespace loaf {
namespace {

// Most tests here load a scene into the engine held by a Rig, either a numbered file under kAssets
// or JSON written in the test, run some frames if particles are needed, and then draw it. A
// SceneDrawer turns the engine's state into painter calls. NullPainter records those calls, so
// order, quads, colours and text can be checked without pixels or files, while SoftwareTarget
// rasterizes them and hands back an Image. The last few tests call the helpers for raster sizes,
// SVG extents and viewports directly, with no engine.
const std::string kAssets = LOAF_FIXTURES "/render";
constexpr int kWidth = 640;
constexpr int kHeight = 360;

// An engine on the render fixture's assets, with a house ad service the test can drive.
struct Rig {
  // Declared ahead of the engine, which goes on using both: tests register behaviours and drive
  // the ads after the engine is built. Members are destroyed in reverse order, so the engine goes
  // first, while the registry and the ads it was given are still alive.
  BehaviourRegistry registry;
  AdService ads{AdService::Network::house, {}};
  std::unique_ptr<Engine> engine;

  explicit Rig(int width = kWidth, int height = kHeight) {
    EngineConfig config;
    config.assetsDir = kAssets;
    // A fixed seed makes the random parts of a scene repeat from run to run; the reference picture
    // and the test of equal seeds depend on it.
    config.seed = 1;
    config.viewportWidth = width;
    config.viewportHeight = height;
    EngineServices services;
    services.ads = &ads;
    engine = std::make_unique<Engine>(config, registry, services);
  }
  // A failed ASSERT in a void helper returns from the helper, not from the test that called it, so
  // the test goes on, marked as failed, with no scene loaded. The same holds for loadText.
  void loadFile(int index) {
    std::string error;
    ASSERT_TRUE(engine->loadNow(index, &error)) << error;
  }
  void loadText(const std::string& json) {
    std::string error;
    // Inline scenes all load under index 7, whatever they contain.
    ASSERT_TRUE(engine->loadDesc(7, parseSceneText(json, "inline"), &error)) << error;
  }
  // Gives the art names in the order they were drawn, so the first is the bottom-most. A new
  // painter and a new drawer on each call keep one drawing's records out of the next.
  std::vector<std::string> drawnImages(DrawOptions options = {}) {
    NullPainter p;
    SceneDrawer().draw(*engine, p, options);
    return p.images();
  }
};

// A file of this process's own: the tests run side by side.
std::string tempFile(const std::string& name) {
  // The process id separates test processes running at the same time; the serial number separates
  // calls within one process, which may ask for the same name.
  static int serial = 0;
  return (std::filesystem::temp_directory_path() /
          ("loaf_render_" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + "_" + name))
      .string();
}

// The first frame of the render fixture after half a second: the particle burst has spread out.
Image renderFixture(Rig& rig) {
  rig.loadFile(0);
  // At 60 frames a second, 30 frames make the half second. Tests that measure the particles rely
  // on this count, as does the stored reference picture.
  for (int i = 0; i < 30; ++i) rig.engine->frame();
  const std::string file = tempFile("scene_0.png");
  std::string error;
  // EXPECT rather than ASSERT: a failed ASSERT does a bare return, which does not compile in a
  // function that returns an Image.
  EXPECT_TRUE(renderToPng(*rig.engine, file, error)) << error;
  Image img;
  EXPECT_TRUE(readPng(file, img, error)) << error;
  std::filesystem::remove(file);
  return img;
}

TEST(ReferenceFrame, MatchesTheReferencePicture) {
  Rig rig;
  const Image got = renderFixture(rig);
  ASSERT_EQ(got.width, kWidth);
  ASSERT_EQ(got.height, kHeight);
  const std::string reference = kAssets + "/scene_0.png";
  std::string error;
  // With the variable set to exactly "1", the fresh frame becomes the reference and the test ends
  // as skipped, not passed. This comes before the reference is read, so it also works when there
  // is none yet.
  if (const char* update = std::getenv("LOAF_UPDATE_REFERENCE"); update && std::string(update) == "1") {
    ASSERT_TRUE(writePng(got, reference, error)) << error;
    GTEST_SKIP() << "wrote " << reference;
  }
  Image want;
  ASSERT_TRUE(readPng(reference, want, error)) << error;
  ASSERT_EQ(want.width, got.width);
  ASSERT_EQ(want.height, got.height);
  double sum = 0;
  // Two limits work together. The sum catches a slight shift over the whole picture, and this
  // count catches a small area that is badly wrong, which the mean would hide. Alpha is left out
  // of both.
  long far = 0;
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      const Image::Pixel a = got.at(x, y);
      const Image::Pixel b = want.at(x, y);
      const int d[3] = {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)};
      sum += d[0] + d[1] + d[2];
      if (std::max({d[0], d[1], d[2]}) > 40) ++far;
    }
  }
  const double pixels = static_cast<double>(got.width) * got.height;
  EXPECT_LT(sum / (pixels * 3), 1.0) << "mean difference per channel";
  // For 640 x 360, or 230400 pixels, a share of 0.003 is 691.2, so up to 691 pixels may be far
  // off. Some room is needed for edges that rasterize a little differently.
  EXPECT_LT(static_cast<double>(far) / pixels, 0.003) << far << " pixels differ by more than 40";
}

// A test name made of a case's words: "the higher order covers" -> "the_higher_order_covers".
std::string caseName(const char* fact) {
  // GoogleTest accepts only letters, digits and underscores in the names of parameterized tests,
  // and they must be unique within the suite, so two facts must not differ in punctuation alone.
  std::string out;
  for (const char* c = fact; *c; ++c) {
    // The cast matters: passing a negative char to isalnum is undefined behaviour.
    const bool word = std::isalnum(static_cast<unsigned char>(*c)) != 0;
    if (word) {
      out += *c;
    } else if (!out.empty() && out.back() != '_') {
      // A run of other characters gives one underscore, and none at the start: "its children; a
      // hidden" becomes "its_children_a_hidden".
      out += '_';
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

struct PixelRule {
  const char* fact;
  float x, y;  // world coordinates
  // Expected channels from 0 to 255. Half alpha blue over the background of 51, 51, 64 gives 51 /
  // 2 = 25.5 for red and green and (64 + 255) / 2 = 159.5 for blue, listed as 26, 26, 159.
  int r, g, b;
  // The largest difference allowed in each channel: 2 or 3 for the flat colours, 40 for the two
  // checks of the PNG.
  int tolerance;
};

// Colours at chosen points of the fixture, each one a rule of drawing.
const PixelRule kRules[] = {
    {"a white sprite tinted red is red", -6.5f, 2.5f, 255, 0, 0, 2},
    {"the higher draw order covers the lower, though the lower comes later in the file", -2.5f, 2.5f, 255,
     255, 0, 2},
    {"the lower order shows where it is alone", -1.25f, 2.5f, 0, 255, 0, 2},
    {"half alpha blue over white blends half and half", 2.0f, 2.5f, 128, 128, 255, 3},
    {"half alpha blue over the background blends with the background", 3.0f, 2.5f, 26, 26, 159, 3},
    {"an unmirrored wedge fills its upper left", 5.4f, 3.7f, 255, 128, 0, 3},
    {"an unmirrored wedge leaves its upper right empty", 6.7f, 3.7f, 51, 51, 64, 3},
    {"a mirrored wedge leaves its upper left empty", 5.4f, 1.2f, 51, 51, 64, 3},
    {"a mirrored wedge fills its upper right", 6.7f, 1.2f, 255, 128, 0, 3},
    {"a child sits where its turned and shrunk parent puts it", -6.0f, -1.0f, 255, 0, 255, 3},
    {"the child turns with its parent: its wedge points up", -6.0f, -0.62f, 255, 0, 255, 3},
    {"the turned wedge leaves its upper left empty", -6.4f, -0.6f, 51, 51, 64, 3},
    {"the screen-space layer covers a scene sprite of order 99", -2.5f, -2.5f, 0, 255, 255, 2},
    {"the scene sprite shows around the smaller layer sprite", -3.3f, -2.5f, 102, 64, 26, 2},
    {"a PNG draws as it is: its top left check is white", 5.25f, -2.25f, 255, 255, 255, 40},
    {"and the check beside it is black", 5.75f, -2.25f, 0, 0, 0, 40},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PixelRule. Without it, a failure would print the parameter as raw bytes.
void PrintTo(const PixelRule& r, std::ostream* os) {
  *os << caseName(r.fact);
}

// Rendering the fixture is the slow part, so it happens once for the suite and the cases only read
// the result. The Rig is kept beside the picture because its engine converts the world coordinates
// of each rule.
class FixturePixels : public ::testing::TestWithParam<PixelRule> {
 protected:
  static void SetUpTestSuite() {
    rig_ = new Rig();
    image_ = new Image(renderFixture(*rig_));
  }
  static void TearDownTestSuite() {
    delete image_;
    delete rig_;
  }
  static Rig* rig_;
  static Image* image_;
};
Rig* FixturePixels::rig_ = nullptr;
Image* FixturePixels::image_ = nullptr;

TEST_P(FixturePixels, ShowTheRule) {
  const PixelRule& rule = GetParam();
  // The conversion goes through the engine that rendered the picture, so the rules stay in world
  // units and don't depend on the size of the frame.
  const Vec3 s = rig_->engine->worldToScreen({rule.x, rule.y, 0});
  const Image::Pixel p = image_->at(static_cast<int>(s.x), static_cast<int>(s.y));
  EXPECT_NEAR(p.r, rule.r, rule.tolerance) << rule.fact;
  EXPECT_NEAR(p.g, rule.g, rule.tolerance) << rule.fact;
  EXPECT_NEAR(p.b, rule.b, rule.tolerance) << rule.fact;
}

// The last argument names each case after its fact instead of a bare index, so a failing rule can
// be read from the test's name.
INSTANTIATE_TEST_SUITE_P(Render, FixturePixels, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return caseName(info.param.fact); });

TEST(ReferenceFrame, ParticlesSpreadAroundTheirEmitterAndNoFurther) {
  Rig rig;
  const Image img = renderFixture(rig);
  // After 0.5 s at 1.5 to 2.5 units a second, the particles are 0.75 to 1.25 units out.
  const float ppu = rig.engine->pixelsPerUnit();
  // The emitter's place in the fixture scene; if it moves there, this has to follow.
  const Vec3 centre = rig.engine->worldToScreen({2, -2.5f, 0});
  int nearCentre = 0, inRing = 0, beyond = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const Image::Pixel p = img.at(x, y);
      // Picks out the nearly white pixels, which is how the particles are told from the
      // background. Other white things in the scene have to be ruled out by distance below.
      if (p.r < 250 || p.g < 250 || p.b < 250) continue;
      // Dividing by the pixels per unit gives a distance in world units. The ring from 0.4 to 1.6
      // is the range of 0.75 to 1.25 widened by 0.35 on both sides, which leaves room for the size
      // of the particles themselves.
      const float d = std::hypot(static_cast<float>(x) - centre.x, static_cast<float>(y) - centre.y) / ppu;
      if (d > 2.5f) continue;  // the checks lie 3 units away
      if (d < 0.4f) ++nearCentre;
      if (d >= 0.4f && d <= 1.6f) ++inRing;
      if (d > 1.6f) ++beyond;
    }
  }
  EXPECT_GT(inRing, 200);
  EXPECT_EQ(nearCentre, 0);
  EXPECT_EQ(beyond, 0);
}

// Two separate engines, each seeded with 1, must agree in every byte, alpha included. The
// fixture's burst has spread out by then, so randomness drawn from anywhere but the seed would
// show.
TEST(ReferenceFrame, SameSeedSamePicture) {
  Rig a, b;
  const Image one = renderFixture(a);
  const Image two = renderFixture(b);
  EXPECT_EQ(one.rgba, two.rgba);
}

// ---- What the scene drawing hands to the painter ----

struct OrderCase {
  const char* fact;
  // Only the inside of the list: the test adds the brackets and the object around it.
  const char* objects;  // the scene's object list
  // Art names from the bottom to the top.
  std::vector<std::string> drawn;
};

// Together the cases fix a sort by layer first, then by order, then by place in the file. In the
// fourth, star has no "ui" of its own but follows panel onto the layer, so with order 1 it still
// comes after world with order 50. In the last, k is dropped through its parent and h because its
// alpha is 0.
const OrderCase kOrders[] = {
    {"lower draw orders first, whatever the file order",
     R"({"name": "a", "sprite": {"art": "a.svg", "order": 3}},
        {"name": "b", "sprite": {"art": "b.svg", "order": -1}},
        {"name": "c", "sprite": {"art": "c.svg", "order": 1}})",
     {"b.svg", "c.svg", "a.svg"}},
    {"equal orders keep the file order",
     R"({"name": "a", "sprite": {"art": "a.svg", "order": 2}},
        {"name": "b", "sprite": {"art": "b.svg", "order": 2}})",
     {"a.svg", "b.svg"}},
    {"the screen-space layer comes last, even below a higher scene order",
     R"({"name": "a", "ui": true, "sprite": {"art": "a.svg", "order": 0}},
        {"name": "b", "sprite": {"art": "b.svg", "order": 500}})",
     {"b.svg", "a.svg"}},
    {"children of the screen-space layer are on it",
     R"({"name": "panel", "ui": true, "sprite": {"art": "panel.svg", "order": 0}},
        {"name": "star", "parent": "panel", "sprite": {"art": "star.svg", "order": 1}},
        {"name": "world", "sprite": {"art": "world.svg", "order": 50}})",
     {"world.svg", "panel.svg", "star.svg"}},
    {"an inactive parent hides its children; a hidden sprite draws nothing",
     R"({"name": "p", "active": false, "sprite": {"art": "p.svg"}},
        {"name": "k", "parent": "p", "sprite": {"art": "k.svg"}},
        {"name": "h", "sprite": {"art": "h.svg", "color": [1, 1, 1, 0]}},
        {"name": "v", "sprite": {"art": "v.svg"}})",
     {"v.svg"}},
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << caseName(c.fact);
}

class DrawOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DrawOrder, FollowsLayerOrderAndFile) {
  const OrderCase& c = GetParam();
  Rig rig;
  rig.loadText(std::string(R"({"objects": [)") + c.objects + "]}");
  EXPECT_EQ(rig.drawnImages(), c.drawn) << c.fact;
}

INSTANTIATE_TEST_SUITE_P(Render, DrawOrder, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return caseName(info.param.fact); });

// A plain TEST may share the name DrawOrder with the parameterized fixture because the cases of
// that one are registered under Render/DrawOrder, so GoogleTest doesn't see two fixture classes in
// one suite.
TEST(DrawOrder, ParticlesDrawAtTheirEmittersOrder) {
  Rig rig;
  rig.loadText(R"({"objects": [
    {"name": "below", "sprite": {"art": "below.svg", "order": 10}},
    {"name": "sparks", "particles": {"sprite": "spark.svg", "order": 20, "burst": 3, "playOnCreate": true}},
    {"name": "above", "sprite": {"art": "above.svg", "order": 30}}]})");
  // The burst is born in the first frame; without it there would be no sparks to draw.
  rig.engine->frame();
  EXPECT_EQ(rig.drawnImages(),
            (std::vector<std::string>{"below.svg", "spark.svg", "spark.svg", "spark.svg", "above.svg"}));
}

// Confetti stays in its own bright colour for most of its life and only then fades into the last one.
TEST(ParticleColour, KeepsItsStartColourUntilItsFadeBegins) {
  struct Moment {
    int frames;  // at 60 a second; the particle is born in the first and lives one second
    Color seen;
  };
  // After n frames the particle is (n - 1) / 60 s old. 45 frames give 0.733, just before the fade,
  // which takes the last quarter of the life and starts at 0.75. 55 frames give 0.9, which is (0.9
  // - 0.75) / 0.25 = 0.6 of the way from red to clear white: green and blue 0.6, alpha 1 - 0.6 =
  // 0.4.
  const Moment moments[] = {{31, {1, 0, 0, 1}}, {45, {1, 0, 0, 1}}, {55, {1, 0.6f, 0.6f, 0.4f}}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.frames);
    Rig rig;
    rig.loadText(R"({"objects": [{"name": "confetti", "particles": {"sprite": "spark.svg", "burst": 1,
      "lifetime": [1, 1], "fade": 0.25, "colors": [[1, 0, 0, 1], [1, 1, 1, 0]], "playOnCreate": true}}]})");
    for (int i = 0; i < m.frames; ++i) rig.engine->frame();
    NullPainter p;
    SceneDrawer().draw(*rig.engine, p);
    const auto drawn = p.of(NullPainter::Call::Kind::image);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn[0].color.r, m.seen.r, 0.03);
    EXPECT_NEAR(drawn[0].color.g, m.seen.g, 0.03);
    EXPECT_NEAR(drawn[0].color.b, m.seen.b, 0.03);
    EXPECT_NEAR(drawn[0].color.a, m.seen.a, 0.03);
  }
}

TEST(SpriteGeometry, PivotSizeParentScaleAndMirroring) {
  Rig rig;  // 640 x 360: 36 pixels a unit, the origin at (320, 180)
  rig.loadText(R"({"objects": [
    {"name": "corner", "position": [1, 1], "sprite": {"art": "corner.svg", "size": [2, 1], "pivot": [0, 0]}},
    {"name": "big", "position": [-4, 0], "scale": [2, 2]},
    {"name": "kid", "parent": "big", "sprite": {"art": "kid.svg", "size": [1, 1]}},
    {"name": "mirror", "position": [4, -2], "scale": [-1, 1], "sprite": {"art": "mirror.svg", "size": [2, 2]}}]})");
  NullPainter p;
  SceneDrawer().draw(*rig.engine, p);
  // Three images from four objects, since "big" has no sprite. Their orders are equal, so they
  // come in file order: corner, kid, mirror. The corners of a quad run from the picture's top left
  // clockwise: c[1] is top right and c[3] bottom left, with y growing downwards on screen.
  const auto calls = p.of(NullPainter::Call::Kind::image);
  ASSERT_EQ(calls.size(), 3u);
  // The bottom-left pivot sits on the position; the sprite reaches 2 right and 1 up.
  const Quad& corner = calls[0].quad;
  EXPECT_FLOAT_EQ(corner.c[3].x, 320 + 36);
  EXPECT_FLOAT_EQ(corner.c[3].y, 180 - 36);
  EXPECT_FLOAT_EQ(corner.c[1].x, 320 + 3 * 36);
  EXPECT_FLOAT_EQ(corner.c[1].y, 180 - 2 * 36);
  // A parent's scale makes the child bigger on screen and asks for a bigger raster.
  EXPECT_FLOAT_EQ(calls[1].pixelWidth, 72);
  // The kid is 1 unit wide, times its parent's scale of 2, times 36 pixels.
  EXPECT_FLOAT_EQ(calls[1].quad.c[1].x - calls[1].quad.c[0].x, 72);
  // Mirrored: the picture's left edge is drawn on the right.
  EXPECT_GT(calls[2].quad.c[0].x, calls[2].quad.c[1].x);
  // The raster size ignores the sign of the scale: 2 units times 36 is 72, not -72.
  EXPECT_FLOAT_EQ(calls[2].pixelWidth, 72);
}

struct AlignCase {
  const char* align;
  // The edges of the text: centred text 2 units wide reaches from -1 to 1.
  float left, right;  // in units from the text's position
};

TEST(TextLayout, AlignsOnItsPosition) {
  // The null painter measures half the pixel size per character: "abcd" at 1 unit is 2 units wide.
  const AlignCase cases[] = {{"left", 0, 2}, {"center", -1, 1}, {"right", -2, 0}};
  for (const AlignCase& c : cases) {
    Rig rig;
    rig.loadText(
        std::string(
            R"({"objects": [{"name": "t", "position": [1, 0], "text": {"text": "abcd", "size": 1, "align": ")") +
        c.align + R"("}}]})");
    NullPainter p;
    SceneDrawer().draw(*rig.engine, p);
    const auto texts = p.of(NullPainter::Call::Kind::text);
    ASSERT_EQ(texts.size(), 1u) << c.align;
    // The text sits at x = 1, so centred it runs from 320 + 0 * 36 = 320 to 320 + 2 * 36 = 392.
    // Left-aligned it starts at 356, and right-aligned it ends there.
    EXPECT_NEAR(texts[0].quad.c[0].x, 320 + (1 + c.left) * 36, 0.5) << c.align;
    EXPECT_NEAR(texts[0].quad.c[1].x, 320 + (1 + c.right) * 36, 0.5) << c.align;
    EXPECT_NEAR(texts[0].quad.c[3].y - texts[0].quad.c[0].y, 36, 0.5) << c.align;
  }
}

TEST(TextLayout, TheFontWritesInTheTextsColourAroundItsPosition) {
  Rig rig;
  rig.loadText(R"({"objects": [
    {"name": "t", "position": [-3, 0], "text": {"text": "Bread", "size": 1.5, "color": [0.8, 0, 0, 1], "align": "left"}}]})");
  const std::string font = findFontFile(kAssets);
  // The font is looked for at run time and may be absent, in which case there is no text to
  // measure and the test is skipped, not failed.
  if (font.empty()) GTEST_SKIP() << "no Andika font on this machine";
  SoftwareTarget target(kWidth, kHeight, kAssets + "/art", font);
  ASSERT_TRUE(target.ok()) << target.error();
  SceneDrawer().draw(*rig.engine, target.painter());
  const Image img = target.pixels();
  int inked = 0, leftOfStart = 0;
  // x = -3 lies at 320 - 3 * 36 = 212. The count below allows 2 pixels to the left of it for soft
  // glyph edges.
  const float startX = rig.engine->worldToScreen({-3, 0, 0}).x;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const Image::Pixel p = img.at(x, y);
      // A red of 0.8 is 204 when fully covered, so the limit of 150 also takes in pixels of the
      // glyph edges that are mostly covered.
      if (p.r > 150 && p.g < 60 && p.b < 60) {
        ++inked;
        if (static_cast<float>(x) < startX - 2) ++leftOfStart;
      }
    }
  }
  EXPECT_GT(inked, 300);
  EXPECT_EQ(leftOfStart, 0) << "left-aligned text starts at its position";
}

TEST(TextLayout, AWrapWidthBreaksLongTextIntoLinesNoWiderThanIt) {
  const std::string font = findFontFile(kAssets);
  if (font.empty()) GTEST_SKIP() << "no Andika font on this machine";
  SoftwareTarget target(kWidth, kHeight, kAssets + "/art", font);
  ASSERT_TRUE(target.ok()) << target.error();
  Painter& p = target.painter();
  const std::string words = "the wheat grows and the mill turns";
  // The third value is the wrap width in pixels, and 0 means no wrapping. This gives the width and
  // height of a single line to compare with.
  const TextBox line = p.measure({words, 36, 0, Align::center});
  const TextBox wrapped = p.measure({words, 36, 200, Align::center});
  ASSERT_TRUE(line.ok && wrapped.ok);
  // Guards the test itself: a line that fitted into 200 pixels anyway would prove nothing about
  // wrapping.
  ASSERT_GT(line.width, 300);
  EXPECT_LE(wrapped.width, 200);
  EXPECT_GE(wrapped.height, 2 * line.height - 2) << "two lines or more";
}

// A controller whose scene carries things to "rect1".
class CarriesToRect1 : public Behaviour {
 public:
  // Static, so the carry zone can be read from the type without making a controller. The zone is
  // matched to a scene object by its name, "rect1".
  static inline const Needs needs{.carry = {.zone = "rect1", .step = "placed"}};
};

TEST(Overlay, NamesOrdersDropZonesAndSequences) {
  Rig rig;
  // Must come before the scene is loaded, because the scene refers to the controller by this
  // string.
  rig.registry.controller<CarriesToRect1>("CarriesToRect1");
  rig.loadText(R"({"objects": [
    {"name": "scene_8", "behaviours": [{"type": "CarriesToRect1"}]},
    {"name": "rock", "sprite": {"art": "rock.svg", "order": 4}},
    {"name": "rect1", "position": [3, 0], "sprite": {"art": "zone.svg", "size": [2, 2]}}]})");
  NullPainter p;
  SceneDrawer().draw(*rig.engine, p, DrawOptions{true});
  std::vector<std::string> words;
  for (const auto& c : p.of(NullPainter::Call::Kind::text)) words.push_back(c.what);
  // A label is the object's name with its draw order in brackets; rect1 gives no order and is
  // labelled 0.
  EXPECT_NE(std::find(words.begin(), words.end(), "rock [4]"), words.end());
  EXPECT_NE(std::find(words.begin(), words.end(), "rect1 [0]"), words.end());
  // rfind with position 0 can match only at the very start, so this tests for a prefix, whatever
  // follows it.
  EXPECT_TRUE(std::any_of(words.begin(), words.end(),
                          [](const std::string& w) { return w.rfind("sequences:", 0) == 0; }));
  // The drop zone is filled in translucent green over its drawn rectangle.
  const Vec3 a = rig.engine->worldToScreen({2, 1, 0});
  // The zone is 2 x 2 units around (3, 0), so its top left corner is (2, 1), or pixel (392, 144).
  // The fill is recognized by that corner, by being translucent and by having more green than red.
  bool zone = false;
  for (const auto& c : p.of(NullPainter::Call::Kind::fill)) {
    zone = zone || (std::abs(c.quad.c[0].x - a.x) < 0.5f && std::abs(c.quad.c[0].y - a.y) < 0.5f &&
                    c.color.a < 1 && c.color.g > c.color.r);
  }
  EXPECT_TRUE(zone);
  // Zone before rock, though the file lists them the other way round: the orders are 0 and 4.
  EXPECT_EQ(rig.drawnImages(), (std::vector<std::string>{"zone.svg", "rock.svg"}))
      << "without the overlay: no extras";
}

// ---- House ads ----

class AdDrawing : public ::testing::Test {
 protected:
  void SetUp() override { rig.loadText(R"({"objects": [{"name": "game", "sprite": {"art": "game.svg"}}]})"); }
  // Moves only the ad service on, in steps of 1/60 s; the engine runs no frames. The small margin
  // stops rounding in t from adding a step: 0.25 s must take 15 steps, not 16.
  void run(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) rig.ads.update(1.0 / 60);
  }
  NullPainter draw() {
    NullPainter p;
    // Width over height for each ad picture. The null painter reads no art files, so the
    // proportions have to be supplied here.
    p.aspects = {{"ad_banner.svg", 1800.0f / 110.0f},
                 {"ad_video_0.svg", 1.6f},
                 {"ad_video_1.svg", 1.6f},
                 {"ad_interstitial_0.svg", 1.6f},
                 {"ad_interstitial_1.svg", 1.6f}};
    SceneDrawer().draw(*rig.engine, p);
    return p;
  }
  // Gives the first drawing of that art, or null if there is none. The pointer leads into p.calls,
  // so it is good only while that painter lives and is not assigned to.
  static const NullPainter::Call* image(const NullPainter& p, const std::string& art) {
    for (const auto& c : p.calls) {
      if (c.kind == NullPainter::Call::Kind::image && c.what == art) return &c;
    }
    return nullptr;
  }
  // The whole text has to match, so "Ad" is not found inside a longer label.
  static bool says(const NullPainter& p, const std::string& words) {
    for (const auto& c : p.of(NullPainter::Call::Kind::text)) {
      if (c.what == words) return true;
    }
    return false;
  }
  Rig rig;
};

TEST_F(AdDrawing, BannerIsAStripAcrossTheTopWithTheWordAd) {
  // Nothing has been asked for yet, so no banner. The painter is a temporary, which is fine
  // because the pointer is only compared with null.
  EXPECT_EQ(image(draw(), "ad_banner.svg"), nullptr);
  rig.ads.prepareBanner();
  run(AdService::kLoadSeconds);
  ASSERT_TRUE(rig.ads.bannerVisible());
  const NullPainter p = draw();
  ASSERT_NE(image(p, "ad_banner.svg"), nullptr);
  EXPECT_TRUE(says(p, "Ad"));
  const auto fills = p.of(NullPainter::Call::Kind::fill);
  ASSERT_FALSE(fills.empty());
  EXPECT_NEAR(fills[0].quad.c[0].x, 0, 0.5);
  EXPECT_NEAR(fills[0].quad.c[1].x, kWidth, 0.5);
  EXPECT_NEAR(fills[0].quad.c[0].y, 0, 0.5);
  // The strip is 1.1 units high, 39.6 pixels, and as wide as the frame. It is expected to be the
  // first fill of the drawing.
  EXPECT_NEAR(fills[0].quad.c[2].y, 1.1 * 36, 0.5);
  // Still drawn over the game.
  EXPECT_EQ(p.images().front(), "game.svg");
}

TEST_F(AdDrawing, InterstitialCoversTheGameAndItsCloseWakesUp) {
  // The order matters: ask for the ad, let it load, then show it.
  rig.ads.prepareInterstitial();
  run(AdService::kLoadSeconds);
  rig.ads.showInterstitial();
  ASSERT_EQ(rig.ads.cover(), AdService::Cover::interstitial);
  NullPainter p = draw();
  // The creative number is wrapped over three pictures, so the name is worked out here instead of
  // being fixed.
  const std::string art = "ad_interstitial_" + std::to_string(rig.ads.creative() % 3) + ".svg";
  ASSERT_NE(image(p, art), nullptr);
  EXPECT_TRUE(says(p, "Ad"));
  // A full-frame fill, then the ad; the game it hides is not drawn at all.
  std::size_t cover = p.calls.size();
  // Looks for the first opaque fill that reaches all four edges of the frame. If none is found,
  // cover keeps the number of calls and the check after the loop fails.
  for (std::size_t i = 0; i < p.calls.size(); ++i) {
    const auto& c = p.calls[i];
    if (c.kind == NullPainter::Call::Kind::fill && c.quad.c[0].x <= 0 && c.quad.c[2].x >= kWidth &&
        c.quad.c[0].y <= 0 && c.quad.c[2].y >= kHeight && c.color.a == 1) {
      cover = i;
      break;
    }
  }
  ASSERT_LT(cover, p.calls.size());
  EXPECT_EQ(image(p, "game.svg"), nullptr);
  // Subtracting the start of the array turns the pointer into the index of the call, so this says
  // the ad is drawn after the fill and so on top of it.
  EXPECT_GT(image(p, art) - p.calls.data(), static_cast<std::ptrdiff_t>(cover));
  // The close control sits on the engine's close rectangle, dimmed until it works.
  const NullPainter::Call* close = image(p, "ad_close.svg");
  ASSERT_NE(close, nullptr);
  // The rectangle is in world units with y upwards, so its top left corner is made of the smallest
  // x and the largest y.
  const Rect r = rig.engine->adCloseRect();
  const Vec3 tl = rig.engine->worldToScreen({r.min.x, r.max.y, 0});
  EXPECT_NEAR(close->quad.c[0].x, tl.x, 0.5);
  EXPECT_NEAR(close->quad.c[0].y, tl.y, 0.5);
  EXPECT_LT(close->color.a, 1.0f);
  run(AdService::kInterstitialCloseAfter);
  ASSERT_TRUE(rig.ads.canClose());
  // This replaces the recorded calls, so the pointer in close must not be used from here on. The
  // picture is looked up afresh.
  p = draw();
  EXPECT_FLOAT_EQ(image(p, "ad_close.svg")->color.a, 1.0f);
}

// A scene that brings up its full-screen ad as it starts shows the ad from its very first frame, before
// its controller has run, when the ad is ready to come up; otherwise it shows itself.
TEST(AdDrawingAtStart, ASceneBringingItsAdShowsItFromItsFirstFrame) {
  using Cover = AdService::Cover;
  struct Case {
    const char* name;
    Cover brings;
    bool prepare;  // the interstitial asked for ahead
    double loadFor;
    const char* shown;  // the picture drawn on the first frame
  };
  // The video loads without being asked, so time alone makes it ready. The interstitial also needs
  // the request: the fourth case waits just as long as the third and still shows the game.
  const Case cases[] = {
      {"video loaded", Cover::video, false, AdService::kLoadSeconds, "ad_video_0.svg"},
      {"video still loading", Cover::video, false, 0.0, "game.svg"},
      {"interstitial loaded", Cover::interstitial, true, AdService::kLoadSeconds, "ad_interstitial_0.svg"},
      {"interstitial never asked for", Cover::interstitial, false, AdService::kLoadSeconds, "game.svg"},
      {"no ad", Cover::nothing, false, AdService::kLoadSeconds, "game.svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // The hook takes a scene index, ignored here because there is just one scene. It must be in
    // place before the scene is loaded.
    rig.registry.fullScreenAdOf = [brings = c.brings](int) { return brings; };
    if (c.prepare) rig.ads.prepareInterstitial();
    for (double t = 0; t < c.loadFor - 1e-9; t += 1.0 / 60) rig.ads.update(1.0 / 60);
    rig.loadText(R"({"objects": [{"name": "game", "sprite": {"art": "game.svg"}}]})");
    NullPainter p;
    p.aspects = {{"ad_video_0.svg", 1.6f}, {"ad_interstitial_0.svg", 1.6f}};
    // The same drawer serves both drawings, so the second one also shows that it doesn't hold on
    // to the ad of the first frame.
    SceneDrawer drawer;
    drawer.draw(*rig.engine, p);
    ASSERT_FALSE(p.images().empty());
    EXPECT_EQ(p.images().front(), c.shown);
    if (std::string(c.shown) != "game.svg") {
      EXPECT_EQ(p.images().size(), 2u) << "the ad and its close, nothing of the scene";
      EXPECT_EQ(p.images().back(), "ad_close.svg");
    }
    // Once the scene has run a frame without bringing the ad up, it is the scene that shows.
    rig.engine->frame();
    NullPainter after;
    drawer.draw(*rig.engine, after);
    ASSERT_FALSE(after.images().empty());
    EXPECT_EQ(after.images().front(), "game.svg");
  }
}

TEST_F(AdDrawing, VideoAlternatesItsFramesAndFillsItsProgressBar) {
  run(AdService::kLoadSeconds);  // the video service loads one by itself
  rig.ads.showVideoAd();
  ASSERT_EQ(rig.ads.cover(), AdService::Cover::video);
  auto frameAndBar = [this](std::string& frame) {
    const NullPainter p = draw();
    // The name stays empty if neither picture was drawn, which then fails the comparison below.
    frame =
        image(p, "ad_video_0.svg") ? "ad_video_0.svg" : (image(p, "ad_video_1.svg") ? "ad_video_1.svg" : "");
    float widest = 0;
    for (const auto& c : p.of(NullPainter::Call::Kind::fill)) {
      // The bar is recognized by its colour, full red with little blue, which leaves out white
      // fills. The widest match counts, and 0 means there was none.
      if (c.color.r == 1.0f && c.color.b < 0.5f) widest = std::max(widest, c.quad.c[1].x - c.quad.c[0].x);
    }
    return widest;
  };
  std::string first, second, third;
  // The samples fall at 0.25, 0.75 and 1.25 s after the ad came up, halfway through successive
  // half seconds and so well away from the changes between pictures.
  run(0.25);
  const float bar1 = frameAndBar(first);
  run(0.5);
  const float bar2 = frameAndBar(second);
  run(0.5);
  const float bar3 = frameAndBar(third);
  EXPECT_EQ(first, "ad_video_0.svg");
  EXPECT_EQ(second, "ad_video_1.svg");
  EXPECT_EQ(third, "ad_video_0.svg");
  EXPECT_LT(bar1, bar2);
  EXPECT_LT(bar2, bar3);
}

// ---- Turned pictures on the software renderer ----

// A disc turned about its centre is the same disc: drawn turned, it must match the upright raster copied
// pixel for pixel, its edge as smooth. (Sampled at a point, as the software renderer samples triangles,
// its edge comes out jagged, pixels off by half the white and more.)
TEST(TurnedPicture, ADiscTurnedAnyAngleMatchesItsUprightRaster) {
  constexpr int kSide = 200;
  // Even at 45 degrees the square around the disc needs only 120 * 1.414, about 170 pixels, so no
  // angle is cut off by the 200-pixel frame.
  constexpr float kDisc = 120;
  auto draw = [](double degrees, bool mirrored) {
    SoftwareTarget target(kSide, kSide, kAssets + "/art", "");
    EXPECT_TRUE(target.ok()) << target.error();
    Painter& p = target.painter();
    p.begin(kSide, kSide, 20, Color{0, 0, 0, 1});
    const double r = degrees * 3.14159265358979 / 180;
    const double cs = std::cos(r), sn = std::sin(r);
    Quad q;
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
      // Corners are taken relative to the centre, mirrored, then turned. Unturned, the first one
      // is (-60, -60) and lands on (40, 40); mirrored it lands on (160, 40) but keeps u = 0, so
      // the picture flips rather than the frame.
      const double x = (us[i] - 0.5) * kDisc * (mirrored ? -1 : 1), y = (vs[i] - 0.5) * kDisc;
      q.c[i] = {static_cast<float>(kSide / 2 + x * cs - y * sn),
                static_cast<float>(kSide / 2 + x * sn + y * cs), us[i], vs[i]};
    }
    p.image("dot.svg", kDisc, kDisc, q, Color{});
    p.end();
    return target.pixels();
  };
  const Image upright = draw(0, false);
  // The upright copy has an edge of partly covered pixels to compare with.
  int edge = 0;
  // Four bytes a pixel, so this reads the red channel alone. Values between 30 and 225 are neither
  // the black ground nor full white.
  for (std::size_t i = 0; i < upright.rgba.size(); i += 4)
    edge += upright.rgba[i] > 30 && upright.rgba[i] < 225;
  ASSERT_GT(edge, 100);
  // None of the angles is a multiple of 90 degrees, where the turned pixels could fall exactly on
  // the upright ones.
  for (auto [degrees, mirrored] : {std::pair{15.0, false}, {37.0, false}, {145.0, true}, {250.0, false}}) {
    const Image turned = draw(degrees, mirrored);
    double sum = 0;
    int worst = 0;
    for (std::size_t i = 0; i < turned.rgba.size(); i += 4) {
      const int d = std::abs(turned.rgba[i] - upright.rgba[i]);
      sum += d;
      worst = std::max(worst, d);
    }
    EXPECT_LT(sum / (kSide * kSide), 0.5) << degrees << " degrees: mean difference";
    EXPECT_LE(worst, 100) << degrees << " degrees: the largest difference of a pixel";
  }
}

// ---- Art on disk ----

TEST(Art, MissingOrBrokenFilesDrawNothingAndWarnOnceByName) {
  Rig rig;
  rig.loadText(R"({"objects": [
    {"name": "gone", "position": [-3, 0], "sprite": {"art": "missing.svg", "size": [2, 2]}},
    {"name": "bad", "position": [0, 0], "sprite": {"art": "broken.svg", "size": [2, 2]}},
    {"name": "fine", "position": [3, 0], "sprite": {"art": "square.svg", "size": [2, 2]}}]})");
  // The font path is empty because this scene has no text.
  SoftwareTarget target(kWidth, kHeight, kAssets + "/art", "");
  ASSERT_TRUE(target.ok()) << target.error();
  SceneDrawer drawer;
  ::testing::internal::CaptureStderr();
  // Three drawings with the same drawer and target: a warning repeated on each frame would be
  // counted three times below.
  for (int i = 0; i < 3; ++i) drawer.draw(*rig.engine, target.painter());
  const std::string err = ::testing::internal::GetCapturedStderr();
  auto count = [&err](const std::string& what) {
    int n = 0;
    for (std::size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\"missing.svg\""), 1) << err;
  EXPECT_EQ(count("\"broken.svg\""), 1) << err;
  const Image img = target.pixels();
  auto at = [&](float x) {
    const Vec3 s = rig.engine->worldToScreen({x, 0, 0});
    return img.at(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  // The samples are taken at the middle of each 2-unit square, and x = -6 lies clear of all three.
  // The last check makes sure the background isn't itself full red, or the comparisons would prove
  // nothing.
  const Image::Pixel empty = at(-6);
  EXPECT_EQ(at(-3).r, empty.r);
  EXPECT_EQ(at(0).r, empty.r);
  EXPECT_EQ(at(3).r, 255);
  EXPECT_NE(empty.r, 255);
}

TEST(Art, RastersAreSharedAcrossSmallScaleChangesAndRedoneForANewDensity) {
  auto scene = [](float scale) {
    return std::string(R"({"objects": [{"name": "s", "scale": [)") + std::to_string(scale) + ", " +
           std::to_string(scale) + R"(], "sprite": {"art": "square.svg", "size": [2, 2]}}]})";
  };
  // One target serves all three engines: the rasters and their count belong to it, not to a scene
  // or a drawer.
  SoftwareTarget target(1280, 720, kAssets + "/art", "");
  ASSERT_TRUE(target.ok()) << target.error();
  SceneDrawer drawer;
  Rig rig(1280, 720);  // 72 pixels a unit: 144 px, rasterized at 192
  rig.loadText(scene(1.0f));
  drawer.draw(*rig.engine, target.painter());
  Rig pulsing(1280, 720);  // 151 px: the same raster
  // 2 units * 1.05 * 72 is 151.2 pixels, which rounds up to 192 just as 144 does.
  pulsing.loadText(scene(1.05f));
  drawer.draw(*pulsing.engine, target.painter());
  EXPECT_EQ(target.rasterCount(), 1u);
  Rig dense(1280, 720);
  dense.loadText(scene(1.0f));
  // 288 pixels round up to 320, past the raster of 192, so a second one has to be made.
  dense.engine->setViewport(1280 * 2, 720 * 2);  // a display of twice the density: 288 px
  drawer.draw(*dense.engine, target.painter());
  EXPECT_EQ(target.rasterCount(), 2u);
}

TEST(Art, RasterSizesGoUpInSteps) {
  // Sizes round up to a multiple of 64, at least 64 and at most 4096. 1728 is exactly 27 * 64 and
  // stays, while 1729 goes up to 28 * 64 = 1792.
  const std::pair<float, int> cases[] = {{0, 64},      {1, 64},      {64, 64},    {64.5f, 128},
                                         {1728, 1728}, {1729, 1792}, {9000, 4096}};
  for (auto [pixels, step] : cases) EXPECT_EQ(rasterStep(pixels), step) << pixels;
}

TEST(Art, ExtentComesFromTheViewBoxElseWidthAndHeight) {
  struct Case {
    const char* svg;
    bool ok;
    float w, h;
  };
  // The first case has both, and the view box wins: 240 x 100, not 24 x 10. Commas, single quotes
  // and a "px" suffix are accepted; centimetres are refused, and so is a tag that never closes.
  const Case cases[] = {
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 240 100" width="24" height="10">)", true, 240,
       100},
      {R"(<svg viewBox='0,0,30,40'>)", true, 30, 40},
      {R"(<svg width="50" height="20px">)", true, 50, 20},
      {R"(<svg width="5cm" height="2cm">)", false, 0, 0},
      {R"(<svg this drawing was cut off)", false, 0, 0},
  };
  for (const Case& c : cases) {
    ArtExtent e;
    EXPECT_EQ(svgExtent(c.svg, e), c.ok) << c.svg;
    // The extent is looked at only on success; after a failure the test asks nothing of it.
    if (c.ok) {
      EXPECT_FLOAT_EQ(e.width, c.w) << c.svg;
      EXPECT_FLOAT_EQ(e.height, c.h) << c.svg;
    }
  }
}

// ---- The play area ----

TEST(Viewport, ShowsTheWholePlayAreaFromFourByThreeToTwentyOneByNine) {
  struct Case {
    int w, h;
    Viewport want;
  };
  // Each result is x, y, width, height. A window between 4:3 and 21:9 is used whole. Narrower ones
  // keep their width: 1000 gives a height of 1000 * 3 / 4 = 750, with bars of (1000 - 750) / 2 =
  // 125. Wider ones keep their height: 900 gives a width of 900 * 21 / 9 = 2100, with (3000 -
  // 2100) / 2 = 450 on either side.
  const Case cases[] = {
      {1280, 720, {0, 0, 1280, 720}},     // 16:9
      {1024, 768, {0, 0, 1024, 768}},     // 4:3 exactly
      {2100, 900, {0, 0, 2100, 900}},     // 21:9 exactly
      {1000, 1000, {0, 125, 1000, 750}},  // square: bars above and below
      {720, 1280, {0, 370, 720, 540}},    // portrait
      {3000, 900, {450, 0, 2100, 900}},   // wider than 21:9: bars at the sides
  };
  for (const Case& c : cases) EXPECT_EQ(fitViewport(c.w, c.h), c.want) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace loaf
