#!/usr/bin/env bash
# Fetches Debian's source packages of the libraries the web build links, into DIR, without touching the
# machine's apt configuration: the deb-src entries are derived from the machine's own deb entries and
# written to a private folder that apt is pointed at with -o options, with private package lists too.
# Usage: tools/web/fetch_sources.sh DIR PACKAGE...
set -euo pipefail
dir=$1
shift
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
apt_dir="$dir/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"

# Every deb entry of the machine, as the same entry of type deb-src: deb822 files ("Types: deb") and
# one-line files ("deb [options] uri suite components") alike. Disabled files are left out.
shopt -s nullglob
n=0
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [[ -f $f ]] || continue
  n=$((n + 1))
  out="$apt_dir/sources.list.d/$n-$(basename "$f")"
  case $f in
    *.sources) sed -E 's/^Types:[[:space:]]*deb([[:space:]]|$).*/Types: deb-src/I' "$f" >"$out" ;;
    *) sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >"$out" ;;
  esac
done
if ((n == 0)); then
  echo "fetch_sources: the machine has no apt sources to derive deb-src entries from" >&2
  exit 1
fi

apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")
apt-get "${apt_opts[@]}" update -q >"$apt_dir/update.log" 2>&1 || {
  cat "$apt_dir/update.log" >&2
  exit 1
}
cd "$dir"
for p in "$@"; do
  if ! compgen -G "$dir/$p-*/" >/dev/null; then
    apt-get "${apt_opts[@]}" source -q "$p" >"$apt_dir/source-$p.log" 2>&1 || {
      cat "$apt_dir/source-$p.log" >&2
      exit 1
    }
  fi
done
