// loaf_synth: renders every sound of the game, or measures sound files.
//   loaf_synth OUTDIR              writes every sound into OUTDIR (the game's is assets/sound)
//   loaf_synth --measure FILE...   prints length, sample peak, loudness, DC offset and edge jumps of
//                                  WAV and Ogg Vorbis files
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog.hpp"
#include "loudness.hpp"
#include "ogg.hpp"
#include "wav.hpp"

namespace {

using namespace loaf::synth;

// The column widths match those in printStats, so a change to one format needs the same change in
// the other.
void printHeader() {
  std::printf("%-14s %8s %9s %9s %9s %7s %7s %7s %8s %8s\n", "file", "length_s", "peak_dBFS", "LUFS", "dc",
              "start", "end", "seam", "rms_step", "max_step");
}

void printStats(const std::string& name, const ClipStats& s) {
  std::printf("%-14s %8.3f %9.2f %9.2f %9.5f %7.4f %7.4f %7.4f %8.4f %8.4f\n", name.c_str(), s.seconds,
              s.peakDbfs, s.lufs, s.dc, s.startJump, s.endJump, s.seamJump, s.rmsJump, s.maxJump);
}

// Splits the interleaved 16-bit samples into one vector per channel, the layout measureClip
// expects.
ClipStats statsOf(const WavData& wav) {
  std::vector<std::vector<double>> channels(static_cast<std::size_t>(wav.channels));
  const std::size_t frames = wav.frames();
  for (auto& ch : channels) ch.reserve(frames);
  for (std::size_t i = 0; i < wav.samples.size(); ++i) {
    // With two channels, sample 5 goes to channel 1 as its third value. Dividing by 32768 maps
    // -32768 to exactly -1.0, while 32767 stays just below 1.0.
    channels[i % channels.size()].push_back(wav.samples[i] / 32768.0);
  }
  return measureClip(channels, wav.rate);
}

// A file that fails is reported on stderr and skipped; the others are still measured, and the exit
// status becomes 1.
int measure(int argc, char** argv) {
  int status = 0;
  printHeader();
  for (int i = 2; i < argc; ++i) {
    const std::string path = argv[i];
    const auto bytes = readBytes(path);
    // This text survives only when the read itself fails, since no decoder then runs to replace
    // it.
    std::string error = "cannot read the file";
    const bool ogg = path.ends_with(".ogg");
    const auto wav = !bytes ? std::nullopt : (ogg ? decodeOgg(*bytes, &error) : decodeWav(*bytes, &error));
    if (!wav) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      status = 1;
      continue;
    }
    printStats(std::filesystem::path(path).filename().string(), statsOf(*wav));
  }
  return status;
}

int renderAll(const std::filesystem::path& dir) {
  std::error_code ec;
  // A directory that already exists is no error here, so rendering into the same place again
  // works.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "%s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  int status = 0;
  printHeader();
  for (const SoundDef& def : catalog()) {
    const auto pcm = renderSound(def);
    const auto path = (dir / def.file).string();
    const bool ogg = std::string_view(def.file).ends_with(".ogg");
    // Doubles compared exactly: a sound gets the music quality only when its target is the very
    // value of kMusicLufs.
    const float quality = def.targetLufs == kMusicLufs ? kMusicQuality : kEffectQuality;
    const auto bytes =
        ogg ? encodeSound(pcm, def.rate, def.loop, quality) : encodeWav(pcm, static_cast<int>(def.rate));
    // An empty encoding counts as a failure too, and is caught before anything is written to the
    // path.
    if (bytes.empty() || !writeBytes(path, bytes)) {
      std::fprintf(stderr, "%s: cannot write\n", path.c_str());
      status = 1;
      continue;
    }
    // What the game plays: an Ogg file as it decodes.
    const auto played = ogg ? decodeOgg(bytes) : std::nullopt;
    // Without a decoded Ogg, the row is measured from the rendered samples as a single channel.
    printStats(std::string(def.file), played ? statsOf(*played) : measureClip({toUnit(pcm)}, def.rate));
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--measure" && argc > 2) return measure(argc, argv);
  // A leading dash is never taken as a directory, so a mistyped option or a bare --measure prints
  // the usage and returns 2; a directory named -out must be given as ./-out.
  if (argc == 2 && !first.empty() && first[0] != '-') return renderAll(first);
  std::fprintf(stderr, "usage: loaf_synth OUTDIR | loaf_synth --measure FILE...\n");
  return 2;
}
