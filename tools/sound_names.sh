#!/usr/bin/env bash
# The game's sounds are Ogg Vorbis files. This names every sound of the synthesizer's catalog "NAME.ogg"
# wherever a scene file, a panel, the game's code, its tests or its documents name it "NAME.wav", and
# removes the WAV files that an Ogg file of the same name has replaced. Run it again whenever sounds
# named ".wav" come in (a merge, a new sound): it changes only what is still named the old way.
#
#   tools/sound_names.sh             # the names only
#   tools/sound_names.sh BUILD_DIR   # and then builds loaf_synth there and writes assets/sound anew
set -euo pipefail
cd "$(dirname "$0")/.."

# 1. The synthesizer writes what its catalog names: every sound of it becomes an Ogg file.
catalog=(tools/synth/*.hpp)
sed -i -E 's/"([a-z0-9_]+)\.wav"/"\1.ogg"/g' "${catalog[@]}"

# 2. Every name the catalog now has, named the new way everywhere the game and its tests name sounds.
mapfile -t names < <(grep -ohE '"[a-z0-9_]+\.ogg"' "${catalog[@]}" | tr -d '"' | sed 's/\.ogg$//' | sort -u)
if ((${#names[@]} == 0)); then
  echo "sound_names: no sound in the catalog ($(printf '%s ' "${catalog[@]}"))" >&2
  exit 1
fi
mapfile -t files < <(
  {
    ls assets/scenes/*.json assets/panels/*.json 2>/dev/null
    find src tests -path tests/fixtures -prune -o -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.json' -o -name '*.txt' \) -print
    ls README.md docs/*.md 2>/dev/null
  } | sort -u
)
pattern=$(printf '%s|' "${names[@]}")
pattern=${pattern%|}
changed=0
for f in "${files[@]}"; do
  if grep -qE "\\b(${pattern})\\.wav\\b" "$f"; then
    sed -i -E "s/\\b(${pattern})\\.wav\\b/\\1.ogg/g" "$f"
    echo "sound_names: $f"
    changed=$((changed + 1))
  fi
done
echo "sound_names: ${#names[@]} sounds, $changed files renamed them"

# 3. The sounds themselves, written anew when a build folder is given.
if (($# > 0)); then
  cmake --build "$1" --target loaf_synth -j"${JOBS:-6}" >/dev/null
  "$1/loaf_synth" assets/sound >/dev/null
  echo "sound_names: assets/sound written by $1/loaf_synth"
fi

# 4. A WAV that its Ogg file replaced goes.
for n in "${names[@]}"; do
  if [[ -f assets/sound/$n.ogg && -f assets/sound/$n.wav ]]; then
    git rm -q --cached "assets/sound/$n.wav" 2>/dev/null || true
    rm -f "assets/sound/$n.wav"
    echo "sound_names: assets/sound/$n.wav removed"
  fi
done
missing=()
for n in "${names[@]}"; do [[ -f assets/sound/$n.ogg ]] || missing+=("$n.ogg"); done
if ((${#missing[@]})); then
  echo "sound_names: not written yet: ${missing[*]} (run it again with a build folder: tools/sound_names.sh build/test)" >&2
fi
