/*
 * Reads and writes PNG pictures as plain RGBA bytes, draws a game frame into memory with SDL's
 * software renderer, and finds the font file. A SoftwareTarget stacks three things, each needing
 * the one before: a surface, a renderer drawing on it, and a painter using that renderer. Callers
 * draw through painter(), then take a copy with pixels(), which savePng() passes on to writePng().
 * If SDL refuses the surface or the renderer, the object still exists: ok() is false, error() says
 * why, and painter() hands out one that draws nothing.
 */
#include "platform/backends/sdl/software_target.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/backends/sdl/sdl_painter.hpp"
#include "platform/engine/file_read.hpp"

namespace loaf {

// A point outside the picture gives a zeroed pixel, which looks the same as a transparent black
// one inside it.
Image::Pixel Image::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  // Four bytes a pixel, row after row: in a picture 4 wide, (1, 2) starts at byte (2 * 4 + 1) * 4
  // = 36.
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool readPng(const std::string& file, Image& out, std::string& error) {
  SDL_Surface* s = IMG_Load(file.c_str());
  if (!s) {
    error = IMG_GetError();
    return false;
  }
  // IMG_Load keeps the file's own format, palettes included; converting to RGBA32 fixes the byte
  // order in memory as r, g, b, a on either endianness.
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!c) {
    error = SDL_GetError();
    return false;
  }
  out.width = c->w;
  out.height = c->h;
  out.rgba.resize(static_cast<std::size_t>(c->w) * static_cast<std::size_t>(c->h) * 4);
  SDL_LockSurface(c);
  for (int y = 0; y < c->h; ++y) {
    // Copied row by row because a surface's pitch may exceed width * 4, while `rgba` has no
    // padding between rows.
    std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(c->w) * 4,
                static_cast<const Uint8*>(c->pixels) + static_cast<std::ptrdiff_t>(y) * c->pitch,
                static_cast<std::size_t>(c->w) * 4);
  }
  SDL_UnlockSurface(c);
  SDL_FreeSurface(c);
  return true;
}

namespace {

// An SDL stream that appends what is written to it to a string, so that a picture is made whole in
// memory before any of it goes to disk.
SDL_RWops* intoString(std::string& out) {
  // `out` is held by address, so the string must outlive the stream.
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &out;
  rw->size = [](SDL_RWops* self) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
  };
  rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
    // Only "where am I" is answered: the stream only grows at its end.
    const auto size = static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return size;
    return SDL_SetError("this stream only grows at its end");
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  // SDL expects the number of objects written, not of bytes.
  rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
    static_cast<std::string*>(self->hidden.unknown.data1)
        ->append(static_cast<const char*>(data), size * count);
    return count;
  };
  rw->close = [](SDL_RWops* self) -> int {
    SDL_FreeRW(self);
    return 0;
  };
  return rw;
}

}  // namespace

bool writePng(const Image& image, const std::string& file, std::string& error) {
  // The surface borrows the image's bytes instead of copying them, so `image` must stay unchanged
  // until it is freed; freeing it leaves them alone.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                         image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    error = SDL_GetError();
    return false;
  }
  std::string png;
  SDL_RWops* rw = intoString(png);
  // The final 1 makes SDL_image close the stream, which frees it through the close function above;
  // it must not be closed again here.
  const bool encoded = rw && IMG_SavePNG_RW(s, rw, 1) == 0;
  if (!encoded) error = IMG_GetError();
  SDL_FreeSurface(s);
  // A full disk or a file-size limit fails the whole picture, and leaves no part of it.
  return encoded && writeWholeFile(file, png, error);
}

struct SoftwareTarget::Impl {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlPainter> painter;
  NullPainter fallback;  // draws nothing when SDL gave no renderer
};

// Sizes below 1 become 1. A failure returns early with the later members still null, which the
// other methods check for.
SoftwareTarget::SoftwareTarget(int width, int height, const std::string& artDir, const std::string& fontFile)
    : impl_(std::make_unique<Impl>()), width_(std::max(1, width)), height_(std::max(1, height)) {
  impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
  if (!impl_->surface) {
    error_ = SDL_GetError();
    return;
  }
  impl_->renderer = SDL_CreateSoftwareRenderer(impl_->surface);
  if (!impl_->renderer) {
    error_ = SDL_GetError();
    return;
  }
  impl_->painter = std::make_unique<SdlPainter>(impl_->renderer, artDir, fontFile);
}

SoftwareTarget::~SoftwareTarget() {
  // Reverse order of creation: the painter's textures belong to the renderer, and the renderer
  // draws on the surface.
  impl_->painter.reset();
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->surface) SDL_FreeSurface(impl_->surface);
}

std::size_t SoftwareTarget::rasterCount() const {
  return impl_->painter ? impl_->painter->rasterCount() : 0;
}

bool SoftwareTarget::ok() const {
  return impl_->renderer != nullptr;
}

Painter& SoftwareTarget::painter() {
  if (impl_->painter) return *impl_->painter;
  return impl_->fallback;
}

void SoftwareTarget::finish() {
  if (impl_->renderer) SDL_RenderFlush(impl_->renderer);
}

Image SoftwareTarget::pixels() const {
  Image img;
  if (!impl_->surface) return img;
  // SDL may still hold drawing commands in a batch; without the flush the copy could miss the
  // latest ones.
  if (impl_->renderer) SDL_RenderFlush(impl_->renderer);
  SDL_Surface* s = impl_->surface;
  img.width = s->w;
  img.height = s->h;
  img.rgba.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h) * 4);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    std::memcpy(img.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s->w) * 4,
                static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
                static_cast<std::size_t>(s->w) * 4);
  }
  SDL_UnlockSurface(s);
  // A screenshot is opaque, whatever the blending left in the alpha channel.
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

bool SoftwareTarget::savePng(const std::string& file, std::string& error) const {
  if (!ok()) {
    error = error_;
    return false;
  }
  return writePng(pixels(), file, error);
}

std::string findFontFile(const std::string& assetsDir, const char* argv0) {
  namespace fs = std::filesystem;
  const char* kName = "Andika-Bold.ttf";
  std::vector<fs::path> places;
  std::error_code ec;
  if (argv0 && *argv0) {
    // Made absolute because a bare program name has an empty parent path.
    const fs::path exe = fs::absolute(argv0, ec);
    if (!ec) places.push_back(exe.parent_path() / "fonts" / kName);
  }
  if (char* base = SDL_GetBasePath()) {
    places.push_back(fs::path(base) / "fonts" / kName);
    SDL_free(base);
  }
  if (!assetsDir.empty()) {
    const fs::path assets = fs::absolute(assetsDir, ec);
    if (!ec) {
      // For /opt/game/assets this tries /opt/game/fonts first, then /opt/game/assets/fonts.
      places.push_back(assets.parent_path() / "fonts" / kName);
      places.push_back(assets / "fonts" / kName);
    }
  }
  // The build's own copy only after the places an installed game looks in, so that an installed copy
  // never reads from the tree it was built in.
#ifdef LOAF_BUILD_FONTS
  places.emplace_back(fs::path(LOAF_BUILD_FONTS) / kName);
#endif
  places.emplace_back(fs::path("/usr/share/fonts/truetype/andika") / kName);
  for (const fs::path& p : places) {
    // The first existing file wins; with `ec` passed, an unreadable place counts as absent instead
    // of throwing.
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

}  // namespace loaf
