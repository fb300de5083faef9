// Drawing ahead: what a scene's file says it draws, the scenes and full-screen ads the game foresees,
// and the painter that makes expected pictures off the frame and keeps them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/headless/autoplay.hpp"
#include "platform/backends/sdl/art.hpp"
#include "platform/backends/sdl/sdl_painter.hpp"
#include "platform/backends/sdl/software_target.hpp"
#include "platform/engine/draw.hpp"
#include "platform/engine/scene_drawings.hpp"
#include "platform/services/ad_service.hpp"
#include "scene_rig.hpp"
#include "temp_dir.hpp"

namespace loaf {
namespace {

TEST(SceneDrawings, EverySpriteAtThePixelsItsPlaceGivesIt) {
  // 72 pixels a unit, 1280 x 720.
  const SceneDesc desc = parseSceneText(R"({"objects": [
    {"name": "bg", "sprite": {"art": "bg.svg", "size": [24, 10]}},
    {"name": "cart", "position": [2, 0], "scale": [2, 0.5]},
    {"name": "wheel", "parent": "cart", "sprite": {"art": "wheel.svg", "size": [1, 1]}},
    {"name": "turned", "position": [-2, 2], "rotation": 30, "sprite": {"art": "sun.svg", "size": [2, 1]}},
    {"name": "later", "active": false, "sprite": {"art": "later.svg", "size": [0.5, 0.5]}},
    {"name": "lamp", "sprite": {"frames": {"off": "lamp_off.svg", "on": "lamp_on.svg"}, "size": [1, 2]}},
    {"name": "twin", "position": [-3, 0], "sprite": {"art": "star.svg", "size": [0.5, 0.5]}},
    {"name": "gone", "scale": [0, 0], "sprite": {"art": "gone.svg", "size": [1, 1]}},
    {"name": "corner", "ui": true, "anchor": [1, 1], "scale": [1.5, 1.5], "sprite": {"art": "btn.svg", "size": [1, 1]}},
    {"name": "words", "text": {"text": "no picture"}}]})",
                                        "inline");
  std::vector<Drawing> out;
  addSceneDrawings(desc, 1280.0f / 144.0f, 5.0f, 72.0f, out);
  const std::vector<Drawing> want{{"bg.svg", 1728, 720}, {"wheel.svg", 144, 36},    {"sun.svg", 144, 72},
                                  {"later.svg", 36, 36}, {"lamp_off.svg", 72, 144}, {"lamp_on.svg", 72, 144},
                                  {"star.svg", 36, 36},  {"btn.svg", 108, 108}};
  ASSERT_EQ(out.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(out[i].art, want[i].art) << i;
    EXPECT_NEAR(out[i].pixelWidth, want[i].pixelWidth, 0.01) << want[i].art;
    EXPECT_NEAR(out[i].pixelHeight, want[i].pixelHeight, 0.01) << want[i].art;
  }
  // The background, wider than the view, shows only its middle, and the button centred on the corner
  // its left half; the rest show whole, the turned sun too.
  const float side = (12 - 1280.0f / 144.0f) / 24;
  EXPECT_NEAR(out[0].shownFrom, side, 1e-4);
  EXPECT_NEAR(out[0].shownTo, 1 - side, 1e-4);
  EXPECT_EQ(out.back().shownFrom, 0);
  EXPECT_NEAR(out.back().shownTo, 0.5, 1e-4);
  for (std::size_t i = 1; i + 1 < out.size(); ++i) {
    EXPECT_EQ(out[i].shownFrom, 0) << out[i].art;
    EXPECT_EQ(out[i].shownTo, 1) << out[i].art;
  }
  // Of a scene to come, what it starts with.
  std::vector<Drawing> starting;
  addSceneDrawings(desc, 1280.0f / 144.0f, 5.0f, 72.0f, starting, false);
  EXPECT_EQ(starting.size(), want.size() - 1);
  EXPECT_EQ(
      std::count_if(starting.begin(), starting.end(), [](const Drawing& d) { return d.art == "later.svg"; }),
      0);
  // What the engine's first frame of the scene draws is in the list, at the same size.
  BehaviourRegistry registry;
  EngineConfig config;
  Engine engine(config, registry, EngineServices{});
  ASSERT_TRUE(engine.loadDesc(3, desc));
  NullPainter frame;
  SceneDrawer().draw(engine, frame);
  for (const NullPainter::Call& c : frame.of(NullPainter::Call::Kind::image)) {
    EXPECT_TRUE(std::any_of(out.begin(), out.end(),
                            [&](const Drawing& d) {
                              return d.art == c.what && d.pixelWidth == c.pixelWidth &&
                                     d.pixelHeight == c.pixelHeight;
                            }))
        << c.what << " " << c.pixelWidth << " x " << c.pixelHeight;
  }
}

// Autoplay through two play-throughs with house ads: every scene that starts was among those its
// predecessor foresaw, and every full-screen ad comes up in a scene that said it brings that kind.
TEST(Foresight, EverySceneAndFullScreenAdOfAPlayThroughWasForeseen) {
  testing::RigOptions o;
  o.ads = "house";
  testing::SceneRig game(0, o);
  Engine& e = game.e();
  std::vector<int> foreseen = e.scenesAfter();
  std::vector<std::string> unforeseen;
  int starts = 0, ads = 0;
  e.trace().addListener([&](const std::string& line) {
    const std::string ev = line.substr(line.find(' ', line.find(' ') + 1) + 1);
    if (ev.rfind("start ", 0) == 0) {
      const int scene = std::stoi(ev.substr(6));
      ++starts;
      if (std::find(foreseen.begin(), foreseen.end(), scene) == foreseen.end())
        unforeseen.push_back("scene " + std::to_string(scene));
      foreseen = e.scenesAfter();
    } else if (ev.rfind("ad.shown ", 0) == 0 && ev != "ad.shown banner") {
      ++ads;
      const AdService::Cover kind =
          ev == "ad.shown video" ? AdService::Cover::video : AdService::Cover::interstitial;
      if (e.shownAd() != kind) unforeseen.push_back(ev + " in scene " + std::to_string(e.currentScene()));
    }
  });
  // The title was loaded before the listener: what it foresaw is its own list.
  foreseen.push_back(0);
  const AutoplayResult r = autoplay(*game.scenario, e, 2);
  ASSERT_TRUE(r.finished) << r.problem;
  EXPECT_EQ(starts, 45);
  EXPECT_EQ(ads, 10);  // three interstitials and two videos each time
  EXPECT_TRUE(unforeseen.empty()) << ::testing::PrintToString(unforeseen);
}

// What the painter is told to make ahead: the scenes that may come next, less those whose start a
// full-screen ad hides (made while the ad shows rather than held beside it).
TEST(Foresight, ANextSceneHiddenByItsAdIsNotMadeAheadOfTheAd) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "scenes");
  auto scene = [&](int index, const std::string& art) {
    std::ofstream(dir / ("scenes/scene_" + std::to_string(index) + ".json"))
        << R"({"objects": [{"name": "bg", "sprite": {"art": ")" << art << R"(", "size": [4, 4]}}]})";
  };
  scene(1, "here.svg");
  scene(2, "after_interstitial.svg");
  scene(3, "after_video.svg");
  scene(4, "plain.svg");
  using Cover = AdService::Cover;
  BehaviourRegistry registry;
  registry.scenesAfter = [](Stage&, int) { return std::vector<int>{2, 3, 4}; };
  registry.fullScreenAdOf = [](int index) {
    return index == 2 ? Cover::interstitial : index == 3 ? Cover::video : Cover::nothing;
  };
  AdService ads{AdService::Network::house, {}};
  EngineConfig config;
  config.assetsDir = dir.path().string();
  EngineServices services;
  services.ads = &ads;
  Engine engine(config, registry, services);
  ASSERT_TRUE(engine.loadNow(1));
  SceneDrawer drawer;
  auto expected = [&] {
    NullPainter p;
    drawer.draw(engine, p);
    std::vector<std::string> arts;
    for (const Drawing& d : p.expected) {
      if (d.art.rfind("ad_", 0) != 0) arts.push_back(d.art);
    }
    return arts;
  };
  // The video service loads its own ad from the start; no interstitial has been asked for yet.
  EXPECT_EQ(expected(), (std::vector<std::string>{"here.svg", "after_interstitial.svg", "plain.svg"}));
  ads.prepareInterstitial();
  EXPECT_EQ(expected(), (std::vector<std::string>{"here.svg", "plain.svg"}));
  // Without ads every scene to come is made ahead.
  AdService none{AdService::Network::none, {}};
  EngineServices noAds;
  noAds.ads = &none;
  Engine plain(config, registry, noAds);
  ASSERT_TRUE(plain.loadNow(1));
  NullPainter p;
  SceneDrawer().draw(plain, p);
  std::vector<std::string> arts;
  for (const Drawing& d : p.expected) arts.push_back(d.art);
  EXPECT_EQ(arts,
            (std::vector<std::string>{"here.svg", "after_interstitial.svg", "after_video.svg", "plain.svg"}));
}

// A painter with worker threads, on a picture in memory.
struct AheadRig {
  SoftwareTarget target{640, 360, LOAF_FIXTURES "/render/art", ""};
  RasterQueue queue{1};
  SdlPainter& painter = dynamic_cast<SdlPainter&>(target.painter());
  AheadRig() { painter.useQueue(&queue); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      painter.begin(640, 360, 36, Color{});
      painter.end();
    }
  }
  // Frames until the raster is there (the worker makes it meanwhile), or a few seconds have gone by.
  bool madeWithin(const std::string& art, int longSide) {
    for (int i = 0; i < 500 && !painter.hasRaster(art, longSide); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      frames(1);
    }
    return painter.hasRaster(art, longSide);
  }
};

TEST(Ahead, ExpectedPicturesAreMadeWithoutBeingDrawnAndKeptWhileExpected) {
  AheadRig rig;
  rig.painter.expect({{"square.svg", 100, 100}, {"dot.svg", 600, 600}});
  ASSERT_TRUE(rig.madeWithin("square.svg", 100));
  ASSERT_TRUE(rig.madeWithin("dot.svg", 600));
  // Unused far longer than an unexpected picture is kept.
  rig.frames(400);
  EXPECT_TRUE(rig.painter.hasRaster("square.svg", 100));
  EXPECT_TRUE(rig.painter.hasRaster("dot.svg", 600));
  // No longer expected: the large one goes at once, the small one when it has gone unused for a while.
  rig.painter.expect({});
  EXPECT_FALSE(rig.painter.hasRaster("dot.svg", 600));
  EXPECT_TRUE(rig.painter.hasRaster("square.svg", 100));
  rig.frames(400);
  EXPECT_FALSE(rig.painter.hasRaster("square.svg", 100));
}

// The last scene's background is still drawn in the frame that says the next scene's are expected: it
// goes the first frame that does not draw it, not while it is on the screen.
TEST(Ahead, ALargePictureExpectedNoMoreGoesTheFirstFrameThatDoesNotDrawIt) {
  AheadRig rig;
  rig.painter.expect({{"dot.svg", 600, 600}});
  ASSERT_TRUE(rig.madeWithin("dot.svg", 600));
  auto frame = [&](bool drawn, bool change) {
    rig.painter.begin(640, 360, 36, Color{});
    if (drawn) rig.painter.image("dot.svg", 600, 600, Quad::rect(0, 0, 600, 600), Color{});
    if (change) rig.painter.expect({});
    rig.painter.end();
  };
  frame(true, true);
  EXPECT_TRUE(rig.painter.hasRaster("dot.svg", 600));
  frame(true, false);
  EXPECT_TRUE(rig.painter.hasRaster("dot.svg", 600));
  frame(false, false);
  EXPECT_FALSE(rig.painter.hasRaster("dot.svg", 600));
  EXPECT_EQ(rig.target.rasterCount(), 0u);
}

TEST(Ahead, UnderAFullScreenPictureTheLastScenesPicturesGoAFewFramesIn) {
  AheadRig rig;
  // The last scene's small pictures, one the next scene expects, and the ad drawn over everything.
  auto draw = [&](const std::string& art, float size) {
    rig.painter.image(art, size, size, Quad::rect(0, 0, size, size), Color{});
  };
  rig.painter.begin(640, 360, 36, Color{});
  for (const char* art : {"dot.svg", "flag.svg", "square.svg"}) draw(art, 60);
  rig.painter.end();
  rig.painter.expect({{"square.svg", 60, 60}});
  auto hidden = [&] {
    rig.painter.begin(640, 360, 36, Color{});
    rig.painter.sceneHidden();
    draw("dot.svg", 300);  // the full-screen picture
    rig.painter.end();
  };
  hidden();
  // Not at the change: its frame has the new scene's work already.
  EXPECT_TRUE(rig.painter.hasRaster("flag.svg", 60));
  for (int i = 0; i < 4; ++i) hidden();
  EXPECT_FALSE(rig.painter.hasRaster("flag.svg", 60));
  EXPECT_FALSE(rig.painter.hasRaster("dot.svg", 60));
  EXPECT_TRUE(rig.painter.hasRaster("square.svg", 60));  // expected
  EXPECT_TRUE(rig.painter.hasRaster("dot.svg", 300));    // drawn
  // A scene in sight keeps what it drew lately, expected or not.
  rig.painter.begin(640, 360, 36, Color{});
  draw("flag.svg", 60);
  rig.painter.end();
  rig.frames(10);
  EXPECT_TRUE(rig.painter.hasRaster("flag.svg", 60));
}

TEST(Ahead, ASizeAlreadyMadeServesAndIsKept) {
  AheadRig rig;
  rig.painter.expect({{"square.svg", 100, 100}});
  ASSERT_TRUE(rig.madeWithin("square.svg", 100));
  // Within a tenth: the raster there is expected instead of a new one.
  rig.painter.expect({{"square.svg", 104, 104}});
  rig.frames(400);
  EXPECT_TRUE(rig.painter.hasRaster("square.svg", 100));
  EXPECT_FALSE(rig.queue.wanted("square.svg", 104));
  EXPECT_EQ(rig.target.rasterCount(), 1u);
}

TEST(Ahead, ADrawingTheQueueIsStillMakingIsTakenFromIt) {
  AheadRig rig;
  rig.painter.expect({{"flag.svg", 300, 300}});
  // Drawn at once, made or not: the frame gets it from the queue (or makes it itself) and shows it.
  rig.painter.begin(640, 360, 36, Color{});
  rig.painter.image("flag.svg", 300, 300, Quad::rect(0, 0, 300, 300), Color{});
  rig.painter.end();
  EXPECT_TRUE(rig.painter.hasRaster("flag.svg", 300));
  EXPECT_FALSE(rig.queue.wanted("flag.svg", 300));
  EXPECT_GT(rig.target.pixels().at(150, 150).a, 0);
}

// ---- Rasters made in bands ----

// The raster made in bands of `band` rows (or columns), against the whole raster. Each band's shapes are
// shifted by the band's start before they are scaled, and rounded a little differently: a few pixels on
// the edges of shapes come out a shade apart, none of them at a band's join more than anywhere else.
struct BandCompare {
  bool sameSize = false;
  long pixels = 0;
  long differing = 0;  // pixels with any channel apart
  long far = 0;        // pixels with a channel more than 16 apart
};
BandCompare compareBands(ArtSource& art, int longSide, int band) {
  BandCompare c;
  RasterImage whole;
  std::string why;
  EXPECT_TRUE(rasterizeArt(art, longSide, whole, why)) << why;
  RasterBands layout;
  EXPECT_TRUE(bandLayout(art, longSide, layout)) << art.path;
  if (!whole.surface) return c;
  SDL_Surface* banded =
      SDL_CreateRGBSurfaceWithFormat(0, layout.width, layout.height, 32, SDL_PIXELFORMAT_RGBA32);
  for (int from = 0; from < layout.length(); from += band)
    EXPECT_TRUE(rasterizeBand(art, longSide, from, from + band, banded, why)) << why;
  c.sameSize = banded->w == whole.surface->w && banded->h == whole.surface->h;
  c.pixels = static_cast<long>(banded->w) * banded->h;
  for (int y = 0; c.sameSize && y < banded->h; ++y) {
    const auto* a = static_cast<const Uint8*>(whole.surface->pixels) + y * whole.surface->pitch;
    const auto* b = static_cast<const Uint8*>(banded->pixels) + y * banded->pitch;
    for (int x = 0; x < banded->w; ++x) {
      int apart = 0;
      for (int k = 0; k < 4; ++k) apart = std::max(apart, std::abs(a[x * 4 + k] - b[x * 4 + k]));
      c.differing += apart > 0;
      c.far += apart > 16;
    }
  }
  RasterImage made = finishedRaster(art, longSide, banded);
  EXPECT_EQ(made.width, whole.width);
  EXPECT_EQ(made.height, whole.height);
  EXPECT_EQ(made.opaque, whole.opaque);
  SDL_FreeSurface(banded);
  SDL_FreeSurface(whole.surface);
  return c;
}

TEST(Bands, ADrawingMadeInBandsIsTheWholeRaster) {
  struct Case {
    const char* art;
    int longSide;
    int band;
  };
  // Backgrounds at a window's and a tablet's pixels, wide and tall pieces, thin bands and thick, a last
  // band cut short, a full-screen ad.
  const Case cases[] = {
      {"bg_mill.svg", 1729, 97},  {"bg_mill.svg", 3456, 180},   {"bg_field.svg", 3456, 61},
      {"bg_title.svg", 2048, 16}, {"bg_bakery.svg", 1000, 333}, {"mill_side_wall.svg", 1536, 7},
      {"oven.svg", 777, 50},      {"hedge.svg", 300, 13},       {"ad_interstitial_0.svg", 2048, 128},
  };
  for (const Case& t : cases) {
    ArtSource art;
    std::string why;
    ASSERT_TRUE(readArt(LOAF_SOURCE_DIR "/assets/art/" + std::string(t.art), art, why)) << why;
    const BandCompare c = compareBands(art, t.longSide, t.band);
    const std::string what = std::string(t.art) + " at " + std::to_string(t.longSide) + " in bands of " +
                             std::to_string(t.band) + ": " + std::to_string(c.differing) + " pixels apart, " +
                             std::to_string(c.far) + " far apart";
    EXPECT_TRUE(c.sameSize) << what;
    EXPECT_LE(c.differing * 200, c.pixels) << what;  // half a percent
    EXPECT_LE(c.far * 5000, c.pixels) << what;       // one in 5000
  }
}

// A drawing whose bands would not be its own picture is made whole.
TEST(Bands, OnlyADrawingWhoseViewIsItsSizeIsCut) {
  struct Case {
    const char* text;
    bool cut;
  };
  const Case cases[] = {
      {R"(<svg viewBox="0 0 200 100" width="200" height="100"><rect width="200" height="100"/></svg>)", true},
      {R"(<svg viewBox="0 0 200 100"><rect width="200" height="100"/></svg>)", true},
      {R"(<svg viewBox="0 0 200 100" width="400" height="200"><rect width="200" height="100"/></svg>)",
       false},
      {R"(<svg viewBox="0 0 200 100"><rect width="100%" height="50%"/></svg>)", false},
      {R"(<svg width="200" height="100"><rect width="200" height="100"/></svg>)", false},
  };
  for (const Case& t : cases) {
    ArtSource art;
    art.svg = true;
    art.data = t.text;
    ASSERT_TRUE(svgExtent(art.data, art.extent)) << t.text;
    RasterBands layout;
    EXPECT_EQ(bandLayout(art, 400, layout), t.cut) << t.text;
  }
}

// ---- Without threads: the queue's work in slices ----

// A queue without threads on the game's own art, and the whole rasters to hold its work against.
struct SlicedRig {
  RasterQueue queue{-1};
  ArtSource field, sun;
  SlicedRig() {
    std::string why;
    EXPECT_TRUE(readArt(LOAF_SOURCE_DIR "/assets/art/bg_field.svg", field, why)) << why;
    EXPECT_TRUE(readArt(LOAF_SOURCE_DIR "/assets/art/sun.svg", sun, why)) << why;
  }
  // Slices until the raster is there; false when it never comes.
  bool readyWithin(const std::string& art, int longSide, int slices, RasterImage& out, int& used) {
    std::string why;
    bool gone = false;
    for (used = 0; used < slices; ++used) {
      if (queue.takeIfReady(art, longSide, out, why, gone)) return out.surface != nullptr;
      if (gone) return false;
      queue.work(0.002);
    }
    return false;
  }
};

TEST(Sliced, WhatIsWantedIsMadeInSlicesAsTheWholeRaster) {
  SlicedRig rig;
  ASSERT_TRUE(rig.queue.sliced());
  rig.queue.want("bg_field.svg", rig.field, 1729);
  rig.queue.want("sun.svg", rig.sun, 100);
  // Nothing is made until the queue is given time.
  RasterImage out;
  std::string why;
  bool gone = true;
  EXPECT_FALSE(rig.queue.takeIfReady("bg_field.svg", 1729, out, why, gone));
  EXPECT_FALSE(gone);
  int slices = 0;
  ASSERT_TRUE(rig.readyWithin("bg_field.svg", 1729, 10000, out, slices));
  // Many slices, each a band: the background's 720 rows are not drawn in one.
  EXPECT_GT(slices, 2);
  RasterImage whole;
  ASSERT_TRUE(rasterizeArt(rig.field, 1729, whole, why)) << why;
  EXPECT_EQ(out.surface->w, whole.surface->w);
  EXPECT_EQ(out.surface->h, whole.surface->h);
  EXPECT_EQ(out.width, whole.width);
  EXPECT_EQ(out.opaque, whole.opaque);
  SDL_FreeSurface(whole.surface);
  SDL_FreeSurface(out.surface);
  // The small one after it, in its order.
  ASSERT_TRUE(rig.readyWithin("sun.svg", 100, 100, out, slices));
  SDL_FreeSurface(out.surface);
  EXPECT_TRUE(rig.queue.pending().empty());
}

TEST(Sliced, ARasterNeededBeforeItIsFinishedIsFinishedThen) {
  for (const int slicesFirst : {0, 1, 3}) {
    SlicedRig rig;
    rig.queue.want("bg_field.svg", rig.field, 3456);
    for (int i = 0; i < slicesFirst; ++i) rig.queue.work(0.002);
    RasterImage out, whole;
    std::string why;
    ASSERT_TRUE(rig.queue.take("bg_field.svg", 3456, out, why)) << slicesFirst;
    ASSERT_NE(out.surface, nullptr) << why;
    ASSERT_TRUE(rasterizeArt(rig.field, 3456, whole, why));
    EXPECT_EQ(out.surface->h, whole.surface->h);
    // The part made in slices and the rest made at once meet: the last rows are painted.
    const auto* row = static_cast<const Uint8*>(out.surface->pixels) + (out.height - 1) * out.surface->pitch;
    EXPECT_EQ(row[out.width / 2 * 4 + 3], 255) << slicesFirst;
    EXPECT_FALSE(rig.queue.wanted("bg_field.svg", 3456));
    SDL_FreeSurface(out.surface);
    SDL_FreeSurface(whole.surface);
  }
}

TEST(Sliced, WhatIsExpectedNoMoreIsDroppedBegunOrNot) {
  SlicedRig rig;
  rig.queue.want("bg_field.svg", rig.field, 3456);
  rig.queue.want("sun.svg", rig.sun, 100);
  rig.queue.work(0.002);  // the background begun
  EXPECT_TRUE(rig.queue.cancel("bg_field.svg", 3456));
  EXPECT_TRUE(rig.queue.cancel("sun.svg", 100));
  EXPECT_TRUE(rig.queue.pending().empty());
  RasterImage out;
  std::string why;
  EXPECT_FALSE(rig.queue.take("bg_field.svg", 3456, out, why));
  // And the queue goes on with what is wanted after.
  rig.queue.want("sun.svg", rig.sun, 120);
  int slices = 0;
  ASSERT_TRUE(rig.readyWithin("sun.svg", 120, 100, out, slices));
  SDL_FreeSurface(out.surface);
}

// The painter on such a queue: expected pictures are made by rasterAhead, a frame's slice at a time, and
// one drawn before it is finished is finished for that frame.
TEST(Sliced, ThePainterMakesExpectedPicturesInTheFramesSlices) {
  SoftwareTarget target{640, 360, LOAF_SOURCE_DIR "/assets/art", ""};
  RasterQueue queue{-1};
  SdlPainter& painter = dynamic_cast<SdlPainter&>(target.painter());
  painter.useQueue(&queue);
  ASSERT_TRUE(painter.rastersInSlices());
  painter.expect({{"bg_field.svg", 1729, 720}, {"bg_mill.svg", 1729, 720}});
  int frames = 0;
  for (; frames < 5000 && !painter.hasRaster("bg_field.svg", 1729); ++frames) {
    painter.begin(640, 360, 36, Color{});
    painter.end();
    painter.rasterAhead(0.002);
  }
  EXPECT_TRUE(painter.hasRaster("bg_field.svg", 1729));
  EXPECT_GT(frames, 2);
  // The mill is drawn (whole, shrunk into the target) before its slices are done: it shows all the same.
  painter.begin(640, 360, 36, Color{});
  painter.image("bg_mill.svg", 1729, 720, Quad::rect(0, 0, 640, 266.5f), Color{});
  painter.end();
  EXPECT_TRUE(painter.hasRaster("bg_mill.svg", 1729));
  EXPECT_EQ(target.pixels().at(320, 260).a, 255);
  EXPECT_TRUE(queue.pending().empty());
}

// ---- Drawings shown in part ----

// Pixels of `part` against columns [from, from + part's width) of `whole` (both RGBA32), counted as the
// bands' comparison counts them.
BandCompare compareColumns(SDL_Surface* whole, int from, SDL_Surface* part, int partWidth) {
  BandCompare c;
  c.sameSize = part->h == whole->h && from + partWidth <= whole->w;
  c.pixels = static_cast<long>(partWidth) * part->h;
  for (int y = 0; c.sameSize && y < part->h; ++y) {
    const auto* a = static_cast<const Uint8*>(whole->pixels) + y * whole->pitch + from * 4;
    const auto* b = static_cast<const Uint8*>(part->pixels) + y * part->pitch;
    for (int x = 0; x < partWidth; ++x) {
      int apart = 0;
      for (int k = 0; k < 4; ++k) apart = std::max(apart, std::abs(a[x * 4 + k] - b[x * 4 + k]));
      c.differing += apart > 0;
      c.far += apart > 16;
    }
  }
  return c;
}

TEST(Crops, APartIsTheWholeRastersColumnsAtTheSameScale) {
  struct Case {
    const char* art;
    int longSide;
    double from, to;
  };
  // A background on a 16:9 window and on a 4:3 tablet, one shown up to its right edge, one up to its left.
  const Case cases[] = {
      {"bg_mill.svg", 1729, 0.1296, 0.8704},
      {"bg_field.svg", 2048, 0.2222, 0.7778},
      {"bg_bakery.svg", 1729, 0.3, 1.0},
      {"bg_title.svg", 1000, 0.0, 0.6},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.art);
    ArtSource art;
    std::string why;
    ASSERT_TRUE(readArt(LOAF_SOURCE_DIR "/assets/art/" + std::string(t.art), art, why)) << why;
    ASSERT_TRUE(croppable(art));
    ArtCrop crop;
    ASSERT_TRUE(cropFor(art, t.longSide, t.from, t.to, crop));
    // It holds what is in sight, with a little to spare unless at the drawing's own edge.
    EXPECT_LE(crop.from, std::max(0.0, t.from * crop.drawn - 2));
    EXPECT_GE(std::min<double>(crop.to, crop.drawn), std::min(crop.drawn, t.to * crop.drawn + 2));
    ArtSource part;
    int partKey = 0;
    ASSERT_TRUE(cropArt(art, t.longSide, crop, part, partKey));
    RasterImage whole, made;
    ASSERT_TRUE(rasterizeArt(art, t.longSide, whole, why)) << why;
    ASSERT_TRUE(rasterizeArt(part, partKey, made, why)) << why;
    EXPECT_EQ(made.width, std::min(crop.to, whole.width) - crop.from);
    EXPECT_EQ(made.height, whole.height);
    // A part may be opaque where the whole has a clear edge.
    EXPECT_TRUE(made.opaque || !whole.opaque);
    const BandCompare c = compareColumns(whole.surface, crop.from, made.surface, made.width);
    EXPECT_TRUE(c.sameSize);
    EXPECT_LE(c.differing * 200, c.pixels) << c.differing << " pixels apart";  // half a percent
    EXPECT_LE(c.far * 5000, c.pixels) << c.far << " far apart";                // one in 5000
    SDL_FreeSurface(whole.surface);
    SDL_FreeSurface(made.surface);
    // The same part again for a part in sight a pixel further along.
    ArtCrop again;
    if (t.from > 0.01 && t.to < 0.99) {
      ASSERT_TRUE(cropFor(art, t.longSide, t.from + 0.5 / crop.drawn, t.to + 0.5 / crop.drawn, again));
      EXPECT_EQ(again, crop);
    }
  }
}

TEST(Crops, OnlyALargeDrawingMostlyOutOfSightIsCut) {
  ArtSource bg, small, png;
  std::string why;
  ASSERT_TRUE(readArt(LOAF_SOURCE_DIR "/assets/art/bg_mill.svg", bg, why)) << why;
  ASSERT_TRUE(readArt(LOAF_FIXTURES "/render/art/dot.svg", small, why)) << why;
  ASSERT_TRUE(readArt(LOAF_FIXTURES "/render/art/checks.png", png, why)) << why;
  struct Case {
    const char* what;
    const ArtSource& art;
    int longSide;
    double from, to;
  };
  const Case cases[] = {
      {"nearly all in sight", bg, 1729, 0.04, 0.96}, {"a small raster", small, 300, 0.2, 0.8},
      {"a picture file", png, 0, 0.2, 0.8},          {"nothing in sight", bg, 1729, 0.5, 0.5},
      {"not a part", bg, 1729, -0.1, 0.5},
  };
  for (const Case& c : cases) {
    ArtCrop crop;
    EXPECT_FALSE(cropFor(c.art, c.longSide, c.from, c.to, crop)) << c.what;
  }
  EXPECT_FALSE(croppable(png));
}

// A painter on a 640 x 360 frame, the game's art, and a background 864 x 360 across its middle.
struct CropRig {
  SoftwareTarget target{640, 360, LOAF_SOURCE_DIR "/assets/art", ""};
  SdlPainter& painter = dynamic_cast<SdlPainter&>(target.painter());
  void frame(float left) {
    painter.begin(640, 360, 36, Color{});
    painter.image("bg_mill.svg", 864, 360, Quad::rect(left, 0, left + 864, 360), Color{});
    painter.end();
  }
};

TEST(Crops, ADrawingWiderThanTheFrameIsHeldAsThePartInSight) {
  CropRig rig;
  rig.frame(-112);
  // Columns 96 to 768 of 864: what shows and a margin.
  EXPECT_EQ(rig.painter.rasterPixels("bg_mill.svg"), 672L * 360);
  ArtSource art;
  std::string why;
  ASSERT_TRUE(readArt(LOAF_SOURCE_DIR "/assets/art/bg_mill.svg", art, why)) << why;
  RasterImage whole;
  ASSERT_TRUE(rasterizeArt(art, 864, whole, why)) << why;
  // The frame shows what the whole picture shows there.
  SDL_Surface* shown = SDL_CreateRGBSurfaceWithFormat(0, 640, 360, 32, SDL_PIXELFORMAT_RGBA32);
  const Image frame = rig.target.pixels();
  for (int y = 0; y < 360; ++y) {
    for (int x = 0; x < 640; ++x) {
      const Image::Pixel px = frame.at(x, y);
      auto* out = static_cast<Uint8*>(shown->pixels) + y * shown->pitch + x * 4;
      out[0] = px.r, out[1] = px.g, out[2] = px.b, out[3] = px.a;
    }
  }
  const BandCompare c = compareColumns(whole.surface, 112, shown, 640);
  EXPECT_LE(c.differing * 200, c.pixels) << c.differing << " pixels apart";
  EXPECT_LE(c.far * 5000, c.pixels) << c.far << " far apart";
  SDL_FreeSurface(shown);
  SDL_FreeSurface(whole.surface);
  // Drawn there again, or a pixel along, it is the same raster.
  rig.frame(-112);
  rig.frame(-113);
  EXPECT_EQ(rig.target.rasterCount(), 1u);
}

TEST(Crops, ADrawingThatMovesIsDrawnWhole) {
  CropRig rig;
  rig.frame(-112);
  rig.frame(-40);
  EXPECT_TRUE(rig.painter.hasRaster("bg_mill.svg", 864));
  const std::size_t made = rig.target.rasterCount();
  for (float left = -200; left <= 0; left += 10) rig.frame(left);
  EXPECT_EQ(rig.target.rasterCount(), made) << "no raster a frame";
}

TEST(Crops, TheExpectedPartIsMadeAheadAndDrawn) {
  CropRig crop;
  RasterQueue queue{1};
  crop.painter.useQueue(&queue);
  // Nothing is made ahead before the first frame.
  crop.painter.begin(640, 360, 36, Color{});
  crop.painter.end();
  crop.painter.expect({{"bg_mill.svg", 864, 360, false, 112.0f / 864, 752.0f / 864}});
  for (int i = 0; i < 500 && crop.painter.rasterPixels("bg_mill.svg") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    crop.painter.begin(640, 360, 36, Color{});
    crop.painter.end();
  }
  EXPECT_EQ(crop.painter.rasterPixels("bg_mill.svg"), 672L * 360);
  EXPECT_TRUE(queue.pending().empty());
  crop.frame(-112);
  EXPECT_EQ(crop.target.rasterCount(), 1u);
  EXPECT_FALSE(crop.painter.hasRaster("bg_mill.svg", 864));
}

// ---- The raster cache ----

struct CacheRig {
  testing::TempDir dir{"loaf_rasters"};
  RasterCache cache{(dir / "rasters").string()};
  ArtSource art;
  CacheRig() {
    std::string why;
    EXPECT_TRUE(readArt(LOAF_FIXTURES "/render/art/dot.svg", art, why)) << why;
  }
  static bool samePixels(const RasterImage& a, const RasterImage& b) {
    if (a.surface->w != b.surface->w || a.surface->h != b.surface->h) return false;
    for (int y = 0; y < a.surface->h; ++y) {
      if (std::memcmp(static_cast<const char*>(a.surface->pixels) + y * a.surface->pitch,
                      static_cast<const char*>(b.surface->pixels) + y * b.surface->pitch,
                      a.surface->w * 4) != 0)
        return false;
    }
    return true;
  }
};

TEST(RasterCache, AKeptRasterReadsBackAsItWasMade) {
  CacheRig rig;
  RasterImage made, read;
  std::string why;
  ASSERT_TRUE(rasterizeArt(rig.art, 77, made, why)) << why;
  EXPECT_FALSE(rig.cache.load(rig.art, 77, read));
  rig.cache.save(rig.art, 77, made);
  ASSERT_TRUE(rig.cache.load(rig.art, 77, read));
  EXPECT_EQ(read.width, made.width);
  EXPECT_EQ(read.height, made.height);
  EXPECT_EQ(read.opaque, made.opaque);
  EXPECT_TRUE(CacheRig::samePixels(read, made));
  // Another size, or the drawing changed, is another file.
  RasterImage other;
  EXPECT_FALSE(rig.cache.load(rig.art, 78, other));
  ArtSource changed = rig.art;
  changed.data += "\n<!-- redrawn -->";
  EXPECT_FALSE(rig.cache.load(changed, 77, other));
  EXPECT_NE(rig.cache.file(changed, 77), rig.cache.file(rig.art, 77));
  SDL_FreeSurface(made.surface);
  SDL_FreeSurface(read.surface);
}

// A file that is not whole, or not one the game wrote, is passed over: the raster is made anew and kept
// in its place.
TEST(RasterCache, AFileThatDoesNotReadBackWholeIsMadeAnew) {
  CacheRig rig;
  RasterImage made;
  std::string why;
  ASSERT_TRUE(rasterizeArt(rig.art, 40, made, why)) << why;
  rig.cache.save(rig.art, 40, made);
  const std::string file = rig.cache.file(rig.art, 40);
  std::string whole;
  {
    std::ifstream in(file, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string cases[] = {whole.substr(0, whole.size() / 2),
                               whole + "more",
                               "",
                               "LOAFRAS1",
                               std::string(whole.size(), 'x'),
                               "LOAFRAS1" + std::string(21, '\xff') + whole.substr(29)};
  for (const std::string& bad : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bad;
    RasterImage read;
    EXPECT_FALSE(rig.cache.load(rig.art, 40, read)) << bad.size() << " bytes";
    RasterQueue queue(1);
    queue.want("dot.svg", rig.art, 40, &rig.cache);
    ASSERT_TRUE(queue.take("dot.svg", 40, read, why));
    ASSERT_NE(read.surface, nullptr) << why;
    EXPECT_TRUE(CacheRig::samePixels(read, made));
    SDL_FreeSurface(read.surface);
    EXPECT_TRUE(rig.cache.load(rig.art, 40, read));
    SDL_FreeSurface(read.surface);
  }
  SDL_FreeSurface(made.surface);
}

TEST(RasterCache, TheFolderHoldsOneStartUpsPictures) {
  CacheRig rig;
  RasterImage made;
  std::string why;
  for (int side : {20, 30, 40}) {
    ASSERT_TRUE(rasterizeArt(rig.art, side, made, why)) << why;
    rig.cache.save(rig.art, side, made);
    SDL_FreeSurface(made.surface);
  }
  rig.cache.keepOnly({{&rig.art, 30}});
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(rig.dir / "rasters"))
    left.push_back(e.path().string());
  EXPECT_EQ(left, std::vector<std::string>{rig.cache.file(rig.art, 30)});
  // Nowhere to keep them: nothing is kept, nothing fails.
  RasterCache none;
  EXPECT_FALSE(none.enabled());
  none.save(rig.art, 30, made);
  EXPECT_FALSE(none.load(rig.art, 30, made));
}

// A drawing start-up kept on disk (the title's, in the scenes that may go back to it) is not made ahead
// and held as a texture: it is read back from the disk when it is drawn.
TEST(RasterCache, AnExpectedDrawingKeptOnDiskIsReadBackWhenDrawn) {
  CacheRig kept;
  // Kept as a clear picture, so that what is drawn shows where it came from.
  SDL_Surface* clear = SDL_CreateRGBSurfaceWithFormat(0, 300, 300, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(clear, nullptr, 0);
  kept.cache.save(kept.art, 300, RasterImage{clear, 300, 300, false});
  SDL_FreeSurface(clear);
  AheadRig rig;
  rig.painter.useCache(&kept.cache);
  rig.frames(2);
  rig.painter.expect({{"dot.svg", 300, 300}, {"square.svg", 300, 300}});
  EXPECT_FALSE(rig.queue.wanted("dot.svg", 300));
  ASSERT_TRUE(rig.madeWithin("square.svg", 300)) << "one not kept is made ahead";
  EXPECT_FALSE(rig.painter.hasRaster("dot.svg", 300));
  rig.painter.begin(640, 360, 36, Color{0, 0, 0, 1});
  rig.painter.image("dot.svg", 300, 300, Quad::rect(0, 0, 300, 300), Color{});
  rig.painter.end();
  EXPECT_TRUE(rig.painter.hasRaster("dot.svg", 300));
  EXPECT_EQ(rig.target.pixels().at(150, 150).r, 0) << "read back from the disk, not made anew (white)";
}

}  // namespace
}  // namespace loaf
