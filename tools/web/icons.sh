#!/usr/bin/env bash
# Draws the web page's PNG icons from the game's icon drawing (assets/art/app_icon.svg) with the game's
# own rasterizer (loaf_icon, from the desktop build in build/test), into src/platform/backends/web/icons/:
#   icon-192.png, icon-512.png            the drawing as it is, with its rounded corners
#   icon-maskable-512.png, icon-180.png   the sky and the grass to the edges, the loaf within the middle
#                                         four fifths, for launchers that cut their own shape (and iOS)
# Usage: tools/web/icons.sh   (run it after changing app_icon.svg, and commit the PNGs)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j"$(nproc)" --target loaf_icon >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - assets/art/app_icon.svg "$work/maskable.svg" <<'PY'
import re, sys
svg = open(sys.argv[1], encoding="utf-8").read()
start = svg.index("</defs>") + len("</defs>")
end = svg.rindex("</svg>")
body = svg[start:end]
# The rounded sky and the two strips of grass cut to its corners give way to ones that reach the edges.
body = re.sub(r'\s*<rect x="8" y="8"[^>]*/>', "", body, count=1)
body = re.sub(r'\s*<path d="M 8 388[^>]*/>', "", body, count=1)
body = re.sub(r'\s*<path d="M 8 440[^>]*/>', "", body, count=1)
edges = ('\n  <rect width="512" height="512" fill="url(#iconsky)"/>'
         '\n  <path d="M 0 392 C 140 350 372 346 512 380 L 512 512 L 0 512 Z" fill="#8CC751"/>'
         '\n  <path d="M 0 444 C 150 416 362 416 512 440 L 512 512 L 0 512 Z" fill="#62A33A"/>')
out = svg[:start] + edges + '\n  <g transform="translate(51.2 41) scale(0.8)">' + body + "  </g>\n" + svg[end:]
open(sys.argv[2], "w", encoding="utf-8").write(out)
PY
build/test/loaf_icon assets/art/app_icon.svg "$work" any 192 512
build/test/loaf_icon "$work/maskable.svg" "$work" maskable 512 180
out=src/platform/backends/web/icons
mkdir -p "$out"
cp "$work/192x192/apps/any.png" "$out/icon-192.png"
cp "$work/512x512/apps/any.png" "$out/icon-512.png"
cp "$work/512x512/apps/maskable.png" "$out/icon-maskable-512.png"
cp "$work/180x180/apps/maskable.png" "$out/icon-180.png"
ls -l "$out"
