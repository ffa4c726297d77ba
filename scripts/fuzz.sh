#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 and fuzzes one of them for a while.
#   bash scripts/fuzz.sh                 lists the targets
#   bash scripts/fuzz.sh NAME [SECONDS]  fuzzes NAME (default 300 s), new inputs go to build-fuzz/found/NAME
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_FUZZ=ON -DQV_BUILD_UI=OFF -DQV_BUILD_BENCHMARKS=OFF >/dev/null
# Only the fuzz programs (all of them, or the one named): the rest of the build is not needed.
if [ $# -eq 0 ]; then
  targets=$(find tests -name '*_fuzz.cpp' -printf 'fuzz_%f\n' | sed 's/_fuzz\.cpp$//' | sort)
else
  targets="fuzz_$1"
fi
# shellcheck disable=SC2086
cmake --build build-fuzz -j 6 --target $targets
if [ $# -eq 0 ]; then ls build-fuzz/tests | grep '^fuzz_' ; exit 0; fi
name=$1; seconds=${2:-300}
corpus=$(find tests -type d -path "*/corpus/$name" | head -n 1)
mkdir -p "build-fuzz/found/$name"
"build-fuzz/tests/fuzz_$name" -max_total_time="$seconds" -timeout=10 -max_len=1048576 \
  "build-fuzz/found/$name" "$corpus"
