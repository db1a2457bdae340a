#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything and runs every test: the
# normal build, then every test again under AddressSanitizer and UndefinedBehaviorSanitizer
# (the window and dialog tests offscreen), then a short fuzz run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh

echo "== Formatierung"
bash scripts/check_format.sh

echo "== Build"
bash scripts/build.sh -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
echo "== Tests"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")

echo "== Tests unter ASan/UBSan"
TESSARO_BUILD_DIR="$root/build-asan" bash scripts/build.sh \
  -DTESSARO_SANITIZE=ON -DTESSARO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")

echo "== Fuzz-Kurzlauf"
TESSARO_BUILD_DIR="$root/build-fuzz" bash scripts/build.sh \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTESSARO_FUZZ=ON \
  -DTESSARO_TESTS=OFF -DTESSARO_BENCH=OFF -DTESSARO_APP=OFF
bash fuzz/run_fuzz.sh "$root/build-fuzz" 10
echo "Alle Tests bestanden."
