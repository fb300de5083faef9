// Draws every SVG drawing in the art folder onto one PNG grid, each with its file name and extent under
// it, through the game's own drawing path (rasterized by SDL2_image at the size shown, tinted white,
// drawn by the software renderer), for reviewing the art side by side.
//   loaf_contact_sheet [OUT.png [ART_DIR]]
// Defaults: docs/contact_sheet.png and assets/art of the source tree.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backends/sdl/art.hpp"
#include "platform/backends/sdl/software_target.hpp"
#include "platform/engine/draw.hpp"

namespace {

// The layout is in pixels. A cell's width and height include the gap after it, so the panel drawn
// is 210 by 200 and the picture area inside it is 194 by 150.
constexpr int kColumns = 8;
constexpr int kCellWidth = 220;
constexpr int kCellHeight = 210;
constexpr int kPictureHeight = 150;
constexpr int kMargin = 10;
constexpr int kTitle = 56;

const loaf::Color kPage{0.93f, 0.91f, 0.87f, 1};
const loaf::Color kCell{1, 0.99f, 0.97f, 1};
const loaf::Color kCheck{0.9f, 0.9f, 0.9f, 1};
const loaf::Color kInk{0.29f, 0.2f, 0.15f, 1};

// A line of words centred on x, with its top at y, shrunk to fit `width`.
void words(loaf::Painter& p, const std::string& text, float x, float y, float size, float width,
           loaf::Color c) {
  loaf::TextStyle style{text, size, 0, loaf::Align::center};
  loaf::TextBox box = p.measure(style);
  // A line that cannot be measured is left out, and the rest of the sheet is still drawn.
  if (!box.ok) return;
  if (static_cast<float>(box.width) > width) {
    // Width is taken to grow in step with the pixel size: text 400 wide at size 30 with 200 to fit
    // drops to size 15. The second measurement gives the box really used for centring and for the
    // height.
    style.pixelSize = size * width / static_cast<float>(box.width);
    box = p.measure(style);
    if (!box.ok) return;
  }
  const float w = static_cast<float>(box.width);
  const float h = static_cast<float>(box.height);
  p.text(style, loaf::Quad::rect(x - w / 2, y, x + w / 2, y + h), c);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path assets = LOAF_SOURCE_ASSETS;
  // An option (--help, a slip) is never taken for the name of the picture to write.
  if (argc > 3 || (argc > 1 && argv[1][0] == '-') || (argc > 2 && argv[2][0] == '-')) {
    std::fprintf(stderr,
                 "usage: loaf_contact_sheet [OUT.png [ART_DIR]]\n"
                 "  (default: docs/contact_sheet.png from the source tree's assets/art)\n");
    return 2;
  }
  const std::string out = argc > 1 ? argv[1] : (assets.parent_path() / "docs" / "contact_sheet.png").string();
  const fs::path artDir = argc > 2 ? fs::path(argv[2]) : assets / "art";

  struct Drawing {
    std::string name;
    loaf::ArtExtent extent;
    bool ok = false;
  };
  std::vector<Drawing> drawings;
  std::error_code ec;
  // With the error code passed in, a folder that cannot be opened yields an empty loop instead of
  // an exception, and the code is looked at after the loop.
  for (const auto& e : fs::directory_iterator(artDir, ec)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || !loaf::isSvgFile(name)) continue;
    Drawing d{name, {}, false};
    loaf::ArtSource src;
    std::string why;
    d.ok = loaf::readArt(e.path().string(), src, why);
    if (d.ok) {
      d.extent = src.extent;
    } else {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
    }
    // A drawing that failed to load is kept as well, so it gets its own cell with a red note and
    // counts in the title.
    drawings.push_back(d);
  }
  if (ec || drawings.empty()) {
    std::fprintf(stderr, "loaf_contact_sheet: no SVG drawings in %s\n", artDir.string().c_str());
    return 2;
  }
  // Directory iteration has no set order, so sorting by name keeps each drawing's place the same
  // from run to run.
  std::sort(drawings.begin(), drawings.end(),
            [](const Drawing& a, const Drawing& b) { return a.name < b.name; });

  // Rounds up so that a part-filled last row gets its full height: 17 drawings give (17 + 7) / 8 =
  // 3 rows, and a sheet 56 + 3 * 210 + 10 = 696 high.
  const int rows = static_cast<int>((drawings.size() + kColumns - 1) / kColumns);
  const int width = kColumns * kCellWidth + kMargin;
  const int height = kTitle + rows * kCellHeight + kMargin;
  loaf::SoftwareTarget sheet(width, height, artDir.string(), loaf::findFontFile(assets.string(), argv[0]));
  // Construction reports failure through ok(), so this comes before the painter is used.
  if (!sheet.ok()) {
    std::fprintf(stderr, "loaf_contact_sheet: %s\n", sheet.error().c_str());
    return 1;
  }
  loaf::Painter& p = sheet.painter();
  p.begin(width, height, 100, kPage);
  words(p,
        "Field to Loaf: " + std::to_string(drawings.size()) + " drawings in " + artDir.filename().string() +
            "/",
        width / 2.0f, 12, 30, static_cast<float>(width - 40), kInk);

  for (std::size_t i = 0; i < drawings.size(); ++i) {
    const Drawing& d = drawings[i];
    // Cells fill row by row: index 10 is column 2 of row 1, at x 10 + 440 = 450 and y 56 + 210 =
    // 266.
    const float x0 = static_cast<float>(kMargin + static_cast<int>(i % kColumns) * kCellWidth);
    const float y0 = static_cast<float>(kTitle + static_cast<int>(i / kColumns) * kCellHeight);
    const float cw = kCellWidth - kMargin;
    p.fill(loaf::Quad::rect(x0, y0, x0 + cw, y0 + kCellHeight - kMargin), kCell);
    // Checks behind the picture show what is transparent.
    const float px0 = x0 + 8, py0 = y0 + 8, pw = cw - 16, ph = kPictureHeight;
    for (int cy = 0; cy * 10 < ph; ++cy) {
      for (int cx = 0; cx * 10 < pw; ++cx) {
        if ((cx + cy) % 2) continue;
        // Squares are 10 pixels wide, and the skipped ones leave the cell colour showing. The min
        // calls trim the edge: the twentieth square starts at 190 of 194 and is only 4 wide.
        p.fill(loaf::Quad::rect(px0 + cx * 10.0f, py0 + cy * 10.0f, std::min(px0 + pw, px0 + cx * 10.0f + 10),
                                std::min(py0 + ph, py0 + cy * 10.0f + 10)),
               kCheck);
      }
    }
    if (d.ok) {
      // The smaller ratio fits the whole drawing without stretching it, and small drawings are
      // enlarged too. At 400 by 200 the ratios are 0.485 and 0.75, so it is shown 194 by 97.
      const float k = std::min(pw / d.extent.width, ph / d.extent.height);
      const float w = d.extent.width * k;
      const float h = d.extent.height * k;
      const float cx = px0 + pw / 2, cy = py0 + ph / 2;
      p.image(d.name, w, h, loaf::Quad::rect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2), loaf::Color{});
    }
    // Drops the last four characters, which relies on the isSvgFile filter above letting through
    // only names that end in a four-character extension such as ".svg".
    const std::string stem = d.name.substr(0, d.name.size() - 4);
    words(p, stem, x0 + cw / 2, py0 + ph + 6, 17, cw - 10, kInk);
    char size[48];
    // Rounding first keeps the caption to whole numbers, so 199.6 reads 200. For a drawing that
    // did not load, this text is built but not shown.
    std::snprintf(size, sizeof size, "%g x %g", std::round(d.extent.width), std::round(d.extent.height));
    words(p, d.ok ? size : "does not load", x0 + cw / 2, py0 + ph + 28, 13, cw - 10,
          d.ok ? loaf::Color{0.45f, 0.4f, 0.36f, 1} : loaf::Color{0.85f, 0.1f, 0.1f, 1});
  }
  p.end();
  std::string error;
  if (!sheet.savePng(out, error)) {
    std::fprintf(stderr, "%s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  std::printf("%s: %zu drawings, %d x %d\n", out.c_str(), drawings.size(), width, height);
  return 0;
}
