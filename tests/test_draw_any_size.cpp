// Drawing in software at any size, angle and place: sprites, particles and texts far larger than the
// screen, turned or not, draw what falls on the screen and nothing else, and never crash the renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "platform/backends/sdl/software_target.hpp"
#include "platform/engine/draw.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/registry.hpp"

namespace loaf {
namespace {

const std::string kAssets = LOAF_FIXTURES "/render";
constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct Rig {
  BehaviourRegistry registry;
  std::unique_ptr<Engine> engine;

  Rig() {
    EngineConfig config;
    config.assetsDir = kAssets;
    config.seed = 1;
    config.viewportWidth = kWidth;
    config.viewportHeight = kHeight;
    engine = std::make_unique<Engine>(config, registry, EngineServices{});
  }
  bool load(const std::string& objects) {
    std::string error;
    const std::string json = R"({"background": [0, 0, 1], "objects": [)" + objects + "]}";
    const bool ok = engine->loadDesc(7, parseSceneText(json, "inline"), &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
};

bool isRed(const Image::Pixel& p) {
  return p.r > 200 && p.g < 60 && p.b < 60;
}
bool isBackground(const Image::Pixel& p) {
  return p.r < 60 && p.g < 60 && p.b > 200;
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// One red square at the origin, of every size the scene files allow, turned by every angle, mirrored
// or not: the screen's centre is red, and so are its corners once the square covers the whole screen.
TEST(DrawAnySize, ASpriteOfAnySizeAndAngleCoversWhatItShould) {
  const double sizes[] = {0.5, 12, 50, 100, 1e4, 1e9};
  const double angles[] = {0, 0.5, 1, 30, 45, 89, 90, 180, 271};
  SoftwareTarget target(kWidth, kHeight, kAssets + "/art", "");
  ASSERT_TRUE(target.ok()) << target.error();
  SceneDrawer drawer;
  for (double size : sizes) {
    for (double angle : angles) {
      for (int mirror : {1, -1}) {
        Rig rig;
        const std::string what =
            "size " + num(size) + ", rotation " + num(angle) + ", mirror " + std::to_string(mirror);
        ASSERT_TRUE(rig.load(R"({"name": "s", "rotation": )" + num(angle) + R"(, "scale": [)" +
                             std::to_string(mirror) + R"(, 1], "sprite": {"art": "square.svg", "size": [)" +
                             num(size) + ", " + num(size) + R"(], "color": [1, 0, 0, 1]}})"))
            << what;
        drawer.draw(*rig.engine, target.painter());
        const Image img = target.pixels();
        EXPECT_TRUE(isRed(img.at(kWidth / 2, kHeight / 2))) << what;
        // Half the screen's diagonal is 10.2 units: a square of 21 covers the screen at any angle.
        const bool covers = size >= 21;
        for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}) {
          const Image::Pixel p = img.at(x, y);
          EXPECT_TRUE(covers ? isRed(p) : isBackground(p)) << what << " at " << x << ", " << y;
        }
      }
    }
  }
}

// A mirrored picture wider than the screen, upright (a background flipped to face the other way): SDL's
// software renderer would copy it flipped, which crashes on pictures this large; it draws, mirrored.
TEST(DrawAnySize, AMirroredPictureWiderThanTheScreenDraws) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{640, 360}}) {
    SoftwareTarget target(w, h, kAssets + "/art", "");
    ASSERT_TRUE(target.ok()) << target.error();
    EngineConfig config;
    config.assetsDir = kAssets;
    config.viewportWidth = w;
    config.viewportHeight = h;
    BehaviourRegistry registry;
    Engine engine(config, registry, EngineServices{});
    std::string error;
    ASSERT_TRUE(engine.loadDesc(
        7,
        parseSceneText(R"({"background": [0, 0, 1], "objects": [{"name": "bg", "scale": [-1, 1],
        "sprite": {"art": "flag.svg", "size": [24, 10]}}]})",
                       "inline"),
        &error))
        << error;
    SceneDrawer drawer;
    drawer.draw(engine, target.painter());
    const Image img = target.pixels();
    // The wedge points right as drawn; mirrored, its wide end is on the right, so a quarter of the way
    // down only the right of the screen is white.
    auto white = [](const Image::Pixel& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    EXPECT_TRUE(white(img.at(w - 3, h / 4))) << w << "x" << h;
    EXPECT_FALSE(white(img.at(2, h / 4))) << w << "x" << h;
  }
}

// A turned picture magnified until each of its texels is 90 pixels: the centre of every texel on the
// screen shows that texel, so the picture is neither shifted nor broken up where it is cut.
TEST(DrawAnySize, AMagnifiedTurnedPictureKeepsItsTexelsInPlace) {
  Image checks;
  std::string error;
  ASSERT_TRUE(readPng(kAssets + "/art/checks.png", checks, error)) << error;
  SoftwareTarget target(kWidth, kHeight, kAssets + "/art", "");
  ASSERT_TRUE(target.ok()) << target.error();
  const float side = 20;  // units: 2.5 a texel
  for (float angle : {30.0f, 90.0f, 200.0f, 333.0f}) {
    for (int mirror : {1, -1}) {
      Rig rig;
      ASSERT_TRUE(rig.load(R"({"name": "s", "rotation": )" + num(angle) + R"(, "scale": [)" +
                           std::to_string(mirror) + R"(, 1], "sprite": {"art": "checks.png", "size": [)" +
                           num(side) + ", " + num(side) + "]}}"));
      SceneDrawer().draw(*rig.engine, target.painter());
      const Image img = target.pixels();
      const float r = angle * 3.14159265f / 180;
      int seen = 0;
      for (int j = 0; j < checks.height; ++j) {
        for (int i = 0; i < checks.width; ++i) {
          const float step = side / static_cast<float>(checks.width);
          const float lx = mirror * (-side / 2 + (static_cast<float>(i) + 0.5f) * step);
          const float ly = side / 2 - (static_cast<float>(j) + 0.5f) * step;
          const Vec3 at = rig.engine->worldToScreen(
              {lx * std::cos(r) - ly * std::sin(r), lx * std::sin(r) + ly * std::cos(r), 0});
          const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
          if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
          ++seen;
          const Image::Pixel want = checks.at(i, j);
          const Image::Pixel got = img.at(x, y);
          EXPECT_NEAR(got.r, want.r, 40)
              << "texel " << i << ", " << j << " at " << angle << " mirror " << mirror;
        }
      }
      EXPECT_GT(seen, 8) << angle;
    }
  }
}

TEST(DrawAnySize, ASpriteFarOffTheScreenDrawsNothing) {
  SoftwareTarget target(kWidth, kHeight, kAssets + "/art", "");
  ASSERT_TRUE(target.ok()) << target.error();
  for (const char* place : {"[6e5, 0]", "[0, -6e5]", "[-1e9, 1e9]"}) {
    Rig rig;
    ASSERT_TRUE(rig.load(std::string(R"({"name": "s", "rotation": 30, "position": )") + place +
                         R"(, "sprite": {"art": "square.svg", "size": [1e6, 1e6], "color": [1, 0, 0, 1]}})"));
    SceneDrawer().draw(*rig.engine, target.painter());
    EXPECT_TRUE(isBackground(target.pixels().at(kWidth / 2, kHeight / 2))) << place;
  }
}

TEST(DrawAnySize, CornersThatAreNotNumbersDrawNothingAndHugeOnesAreCut) {
  SoftwareTarget target(kWidth, kHeight, kAssets + "/art", "");
  ASSERT_TRUE(target.ok()) << target.error();
  Painter& p = target.painter();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  p.begin(kWidth, kHeight, 36, Color{0, 0, 1, 1});
  Quad bad = Quad::rect(0, 0, kWidth, kHeight);
  bad.c[2].x = nan;
  p.image("square.svg", kWidth, kHeight, bad, Color{1, 0, 0, 1});
  bad.c[2].x = inf;
  p.fill(bad, Color{1, 0, 0, 1});
  EXPECT_TRUE(isBackground(target.pixels().at(kWidth / 2, kHeight / 2)));
  // A turned quad whose corners lie at the far end of what a float holds.
  Quad huge;
  huge.c[0] = {0, -3e38f, 0, 0};
  huge.c[1] = {3e38f, 0, 1, 0};
  huge.c[2] = {0, 3e38f, 1, 1};
  huge.c[3] = {-3e38f, 0, 0, 1};
  p.image("square.svg", 1e6f, 1e6f, huge, Color{1, 0, 0, 1});
  p.end();
  EXPECT_TRUE(isRed(target.pixels().at(kWidth / 2, kHeight / 2)));
}

TEST(DrawAnySize, ParticlesLargerThanTheScreenSpinAndDraw) {
  Rig rig;
  ASSERT_TRUE(rig.load(R"({"name": "sparks", "particles": {"sprite": "dot.svg", "burst": 8,
    "size": [100, 100], "spin": [90, 720], "speed": [0, 1], "gravity": 0, "lifetime": 5,
    "colors": [[1, 0, 0, 1], [1, 0, 0, 1]], "playOnCreate": true}})"));
  SoftwareTarget target(kWidth, kHeight, kAssets + "/art", "");
  ASSERT_TRUE(target.ok()) << target.error();
  SceneDrawer drawer;
  for (int i = 0; i < 10; ++i) {
    rig.engine->frame();
    drawer.draw(*rig.engine, target.painter());
  }
  EXPECT_TRUE(isRed(target.pixels().at(kWidth / 2, kHeight / 2)));
}

TEST(DrawAnySize, ABigSpriteShakesAsOrdinaryContent) {
  Rig rig;
  ASSERT_TRUE(rig.load(
      R"({"name": "wall", "rotation": 10, "sprite": {"art": "square.svg", "size": [40, 40], "color": [1, 0, 0, 1]}})"));
  const SceneObject wall = rig.engine->world().find("wall");
  rig.engine->stage().tweenShakeScale(wall, ShakeTween{.x = 0.5, .y = 0.5, .time = 1});
  SoftwareTarget target(kWidth, kHeight, kAssets + "/art", "");
  ASSERT_TRUE(target.ok()) << target.error();
  SceneDrawer drawer;
  for (int i = 0; i < 30; ++i) {
    rig.engine->frame();
    drawer.draw(*rig.engine, target.painter());
    const Image img = target.pixels();
    ASSERT_TRUE(isRed(img.at(0, 0)) && isRed(img.at(kWidth - 1, kHeight - 1))) << "frame " << i;
  }
}

// Texts a hundred units tall, turned, wrapped or long, draw; they measure at the size asked for, however
// small the raster the font renders them into.
TEST(DrawAnySize, HugeTurnedTextsDraw) {
  const std::string font = findFontFile(kAssets);
  if (font.empty()) GTEST_SKIP() << "no Andika font on this machine";
  struct Case {
    std::string text;
    float size, width;
    int lines;  // at least
  };
  const Case cases[] = {
      {"Field to Loaf", 100, 0, 1},
      {"Field to Loaf and back again", 100, 150, 2},
      {std::string(900, 'W'), 100, 0, 1},
      {std::string(900, 'W'), 3, 1, 100},
  };
  SoftwareTarget target(kWidth, kHeight, kAssets + "/art", font);
  ASSERT_TRUE(target.ok()) << target.error();
  for (const Case& c : cases) {
    const std::string what = c.text.substr(0, 30) + " at " + num(c.size);
    Rig rig;
    ASSERT_TRUE(rig.load(R"({"name": "t", "rotation": 30, "text": {"text": ")" + c.text + R"(", "size": )" +
                         num(c.size) + R"(, "width": )" + num(c.width) + R"(, "color": [1, 0, 0, 1]}})"));
    SceneDrawer().draw(*rig.engine, target.painter());
    const float ppu = rig.engine->pixelsPerUnit();
    const TextBox box = target.painter().measure({c.text, c.size * ppu, c.width * ppu, Align::center});
    ASSERT_TRUE(box.ok) << what;
    EXPECT_GE(box.height, 0.9f * static_cast<float>(c.lines) * c.size * ppu) << what;
    if (c.width > 0) {
      EXPECT_LE(box.width, 1.1f * c.width * ppu) << what;
    }
  }
  // The plain one is red where it crosses the middle of the screen.
  Rig rig;
  ASSERT_TRUE(rig.load(R"({"name": "t", "text": {"text": "I", "size": 50, "color": [1, 0, 0, 1]}})"));
  SceneDrawer().draw(*rig.engine, target.painter());
  EXPECT_TRUE(isRed(target.pixels().at(kWidth / 2, kHeight / 2)));
}

}  // namespace
}  // namespace loaf
