#!/usr/bin/env bash
# Serves the web build (tools/web/build.sh) and prints its address: on this machine only, or with
# --lan on the local network too, to try it on a tablet (docs/web.md: a tablet's browser keeps the
# offline copy and full screen to https or localhost addresses).
# Usage: tools/web/serve.sh [--lan] [PORT]   (default 8080; 0 picks a free port)
set -euo pipefail
site="$(cd "$(dirname "$0")/../.." && pwd)/build/web/site"
host=127.0.0.1
if [[ ${1:-} == --lan ]]; then
  host=0.0.0.0
  shift
fi
if [[ ! -f $site/index.html ]]; then
  echo "serve: no web build in $site; run tools/web/build.sh first" >&2
  exit 1
fi
exec python3 "$(dirname "$0")/serve.py" "$site" "${1:-8080}" --host "$host"
