#!/usr/bin/env bash
# Installs what is missing, builds Tessaro and opens the bundled example catalog.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TESSARO_BUILD_DIR:-$root/build}
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh -DTESSARO_TESTS=OFF -DTESSARO_BENCH=OFF
exec "$build/src/app/tessaro" "$root/examples/dn4/DATANORM.001" "$@"
