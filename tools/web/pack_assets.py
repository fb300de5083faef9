"""Lays out the web page's copy of the game's files, made smaller for the download.

    python3 tools/web/pack_assets.py ASSETS FONT OUT

OUT/assets is ASSETS with every 16-bit PCM WAV re-encoded as 8-bit mu-law WAV at the same rate (half
the bytes; SDL and SDL_mixer decode it as they load it), and OUT/fonts holds FONT cut down to the
Latin letters and punctuation when Debian's fontTools is there (a whole copy otherwise).
"""
import array
import os
import shutil
import struct
import sys
import wave

# Latin letters with their accents, punctuation, currency and arrows: what the game's texts can hold.
KEPT_TEXT = "U+0020-024F,U+02C6-02DD,U+1E00-1EFF,U+2000-206F,U+20A0-20CF,U+2100-215F,U+2190-21FF"


def mulaw_table():
    """G.711 mu-law code of every 16-bit sample (indexed by the sample as unsigned)."""
    bias, clip = 0x84, 32635
    table = bytearray(65536)
    for u in range(65536):
        s = u - 65536 if u >= 32768 else u
        sign = 0x80 if s < 0 else 0
        m = min(-s if s < 0 else s, clip) + bias
        exponent = 7
        mask = 0x4000
        while exponent > 0 and not (m & mask):
            exponent -= 1
            mask >>= 1
        mantissa = (m >> (exponent + 3)) & 0x0F
        table[u] = ~(sign | (exponent << 4) | mantissa) & 0xFF
    return table


def to_mulaw(src, dst, table):
    with wave.open(src, "rb") as w:
        if w.getsampwidth() != 2 or w.getcomptype() != "NONE":
            return False
        channels, rate, frames = w.getnchannels(), w.getframerate(), w.getnframes()
        samples = array.array("h", w.readframes(frames))
    if sys.byteorder == "big":
        samples.byteswap()
    data = bytes(table[s & 0xFFFF] for s in samples)
    # WAVE_FORMAT_MULAW (7): a format chunk of 18 bytes and a fact chunk with the frame count.
    fmt = struct.pack("<HHIIHHH", 7, channels, rate, rate * channels, channels, 8, 0)
    fact = struct.pack("<I", frames)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", len(fact)) + fact
    body += b"data" + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    with open(dst, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    return True


def subset_font(src, dst):
    try:
        from fontTools import subset
    except ImportError:
        shutil.copyfile(src, dst)
        return False
    # The hinting instructions are most of what is left; FreeType draws the game's large text as well
    # without them.
    subset.main([src, f"--unicodes={KEPT_TEXT}", "--no-hinting", "--drop-tables+=Silf,Silt,Sill,Glat,Gloc,Feat",
                 f"--output-file={dst}"])
    return True


def main():
    assets, font, out = sys.argv[1:4]
    shutil.rmtree(out, ignore_errors=True)
    table = mulaw_table()
    for folder, _, files in os.walk(assets):
        target = os.path.join(out, "assets", os.path.relpath(folder, assets))
        os.makedirs(target, exist_ok=True)
        for name in files:
            src, dst = os.path.join(folder, name), os.path.join(target, name)
            if not (name.lower().endswith(".wav") and to_mulaw(src, dst, table)):
                shutil.copyfile(src, dst)
    os.makedirs(os.path.join(out, "fonts"), exist_ok=True)
    subset_font(font, os.path.join(out, "fonts", os.path.basename(font)))


if __name__ == "__main__":
    main()
