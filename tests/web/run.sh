#!/usr/bin/env bash
# Runs the browser tests on the web build (tools/web/build.sh) in Debian's Chromium, headless, with
# npm's playwright-core; installs what is missing (chromium through apt, playwright-core through npm).
set -euo pipefail
cd "$(dirname "$0")"
if ! command -v chromium >/dev/null && ! command -v chromium-browser >/dev/null; then
  ../../tools/deps.sh --only chromium
fi
if ! node -e 'process.exit(Number(process.versions.node.split(".")[0]) < 20 ? 1 : 0)' 2>/dev/null; then
  echo "tests/web: playwright-core needs node 20 or newer (node --version: $(node --version 2>&1))" >&2
  exit 1
fi
if [[ ! -d node_modules/playwright-core ]]; then
  # playwright-core drives a browser it is given and downloads none.
  npm ci --no-audit --no-fund --loglevel=error
fi
exec node --test "$@"
