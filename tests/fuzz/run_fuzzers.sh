#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time each.
# usage: run_fuzzers.sh BUILD_DIR SECONDS
# Targets are BUILD_DIR/fuzz/NAME_fuzz; each starts from a copy of its seed
# corpus tests/fuzz/corpus/NAME/ (the seeds in the tree are never modified).
set -euo pipefail
BUILD="${1:?usage: run_fuzzers.sh BUILD_DIR SECONDS}"
SECONDS_EACH="${2:?usage: run_fuzzers.sh BUILD_DIR SECONDS}"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

shopt -s nullglob
targets=("$BUILD"/fuzz/*_fuzz)
if ((${#targets[@]} == 0)); then
  echo "run_fuzzers: no fuzz targets in $BUILD/fuzz (configure with -DVELTRANE_BUILD_FUZZ=ON and clang)" >&2
  exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for target in "${targets[@]}"; do
  name="$(basename "$target" _fuzz)"
  corpus="$work/$name"
  mkdir -p "$corpus"
  if [ -d "$HERE/corpus/$name" ]; then cp -r "$HERE/corpus/$name/." "$corpus/"; fi
  echo "== $name: ${SECONDS_EACH}s"
  if ! "$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$BUILD/fuzz/${name}-" "$corpus"; then
    echo "run_fuzzers: $name found a problem; the input is in $BUILD/fuzz/${name}-*" >&2
    status=1
  fi
done
exit $status
