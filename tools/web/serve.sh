#!/usr/bin/env bash
# Serves the web build (tools/web/build.sh) on this machine only and prints its address.
# Usage: tools/web/serve.sh [PORT]   (default 8080; 0 picks a free port)
set -euo pipefail
site="$(cd "$(dirname "$0")/../.." && pwd)/build/web/site"
if [[ ! -f $site/index.html ]]; then
  echo "serve: no web build in $site; run tools/web/build.sh first" >&2
  exit 1
fi
exec python3 "$(dirname "$0")/serve.py" "$site" "${1:-8080}"
