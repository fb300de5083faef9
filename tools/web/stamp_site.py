"""Turns what emscripten wrote into the page as it is served, in a folder of its own:

    python3 tools/web/stamp_site.py OUT PAGE ICON SCREENS SITE

OUT holds emscripten's index.html, index.js, index.wasm and index.data; PAGE is src/platform/backends/web (the
service worker's template, the manifest, the PNG icons); ICON the game's icon drawing; SCREENS the
folder of the game's screenshots. SITE is emptied and filled with:

- every file that can change from build to build named by its content (index.1a2b3c4d5e.wasm), so a
  browser may keep it for good and a file that did not change is never fetched again;
- index.html with the list of those names for its loader, sw.js listing what it keeps offline under a
  version made from all of them, and the manifest pointing at the icons and screenshots;
- beside each file that compresses, a brotli (.br) and a gzip (.gz) copy for the server to send.
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import sys

try:
    import brotli
except ImportError:  # Debian's python3-brotli; tools/web/build.sh installs it
    brotli = None

# The game's own pictures shown by the browser's install dialog (wide: a tablet or a desktop).
SCREENSHOTS = [("scene_00_ready.png", "The title"), ("scene_03_ready.png", "The wheat field"),
               ("scene_07_ready.png", "The bakery")]
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest", ".svg", ".json")


def named_by_content(path, site, name):
    with open(path, "rb") as f:
        data = f.read()
    stem, ext = os.path.splitext(name)
    hashed = f"{stem}.{hashlib.sha256(data).hexdigest()[:10]}{ext}"
    with open(os.path.join(site, hashed), "wb") as f:
        f.write(data)
    return hashed


def compress(site):
    for name in sorted(os.listdir(site)):
        if not name.endswith(COMPRESSED):
            continue
        path = os.path.join(site, name)
        with open(path, "rb") as f:
            data = f.read()
        packed = [(".gz", gzip.compress(data, 9, mtime=0))]
        if brotli:
            packed.append((".br", brotli.compress(data, quality=11, lgwin=24)))
        for ext, body in packed:
            if len(body) < len(data):
                with open(path + ext, "wb") as f:
                    f.write(body)


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    out, page, icon, screens, site = sys.argv[1:]
    if not brotli:
        print("stamp_site: no brotli module (apt-get install python3-brotli): gzip copies only", file=sys.stderr)
    if os.path.isdir(site):
        shutil.rmtree(site)
    os.makedirs(site)

    names = {}
    for name in ("index.js", "index.wasm", "index.data"):
        names[name] = named_by_content(os.path.join(out, name), site, name)
    names["icon.svg"] = named_by_content(icon, site, "icon.svg")
    for name in ("icon-192.png", "icon-512.png", "icon-maskable-512.png", "icon-180.png"):
        names[name] = named_by_content(os.path.join(page, "icons", name), site, name)

    with open(os.path.join(page, "manifest.webmanifest"), encoding="utf-8") as f:
        manifest = json.load(f)
    for entry in manifest["icons"]:
        entry["src"] = names[entry["src"]]
    manifest["screenshots"] = []
    for file, label in SCREENSHOTS:
        path = os.path.join(screens, file)
        if not os.path.isfile(path):
            print(f"stamp_site: no screenshot {path}; the manifest goes without it", file=sys.stderr)
            continue
        manifest["screenshots"].append({"src": named_by_content(path, site, "screen-" + file), "sizes": "1280x720",
                                        "type": "image/png", "form_factor": "wide", "label": label})
    with open(os.path.join(site, "manifest.webmanifest"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=1, ensure_ascii=False)
        f.write("\n")

    with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
        html = f.read()
    loads = {k: names[k] for k in ("index.js", "index.wasm", "index.data")}
    if "{/*LOAF_FILES*/}" not in html:
        sys.exit("stamp_site: index.html has no {/*LOAF_FILES*/} for the loader's list of files")
    html = html.replace("{/*LOAF_FILES*/}", json.dumps(loads))
    # emscripten's own script tag: the loader starts the module itself.
    html = re.sub(r"<template>.*?</template>\n?", "", html, flags=re.S)
    html = html.replace('href="icon.svg"', f'href="{names["icon.svg"]}"')
    html = html.replace('href="icon-180.png"', f'href="{names["icon-180.png"]}"')
    with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as f:
        f.write(html)

    # What the service worker keeps: the page and its files (an installed game's icons are the system's
    # to keep, and the screenshots are for the install dialog alone).
    kept = ["./", "manifest.webmanifest"] + sorted(
        names[k] for k in ("index.js", "index.wasm", "index.data", "icon.svg"))
    digest = hashlib.sha256()
    for name in kept:
        with open(os.path.join(site, "index.html" if name == "./" else name), "rb") as f:
            digest.update(name.encode() + b"\0" + hashlib.sha256(f.read()).digest())
    with open(os.path.join(page, "sw.js.in"), encoding="utf-8") as f:
        worker = f.read()
    worker = worker.replace("@LOAF_SITE_VERSION@", digest.hexdigest()[:16])
    worker = worker.replace("@LOAF_SITE_FILES@", "".join(f"  {json.dumps('./' + n if n != './' else n)},\n"
                                                         for n in kept))
    with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)

    compress(site)


if __name__ == "__main__":
    main()
