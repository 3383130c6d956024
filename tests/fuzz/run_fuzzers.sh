#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for SECONDS each, as many at once
# as the machine has cores (FUZZ_JOBS to choose), then prints one line per
# target: executions, executions per second, the coverage reached (libFuzzer's
# cov: and ft: figures), the corpus size and how long it ran.
# usage: run_fuzzers.sh BUILD_DIR SECONDS
# FUZZ_RUNS=N also stops each target after N executions (a long run that
# wants 10^7 of each frees a core as soon as a fast target has them).
# Exits non-zero when a target crashes, finds a sanitizer report, a leak or a
# hang, or does not run at all; the input that did it is kept in
# BUILD_DIR/fuzz/NAME-crash-* (or -leak-, -timeout-, -oom-), and the target's
# log in BUILD_DIR/fuzz/NAME.log.
# Each target starts from a copy of its seed corpus tests/fuzz/corpus/NAME/
# (the seeds in the tree are never modified).
set -euo pipefail
BUILD="${1:?usage: run_fuzzers.sh BUILD_DIR SECONDS}"
SECONDS_EACH="${2:?usage: run_fuzzers.sh BUILD_DIR SECONDS}"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
JOBS="${FUZZ_JOBS:-$(nproc)}"
BUILD="$(cd "$BUILD" && pwd)"

shopt -s nullglob
targets=("$BUILD"/fuzz/*_fuzz)
if ((${#targets[@]} == 0)); then
  echo "run_fuzzers: no fuzz targets in $BUILD/fuzz (configure with -DVELTRANE_BUILD_FUZZ=ON and clang)" >&2
  exit 2
fi

export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Targets write each input to a file: on a memory file system where there is
# one, since truncating files on a journaling disk waits for its flushes.
shm=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then shm=/dev/shm; fi
work="$(mktemp -d ${shm:+-p "$shm"})"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"

run_one() {  # TARGET
  local target="$1" name corpus log start
  name="$(basename "$target" _fuzz)"
  corpus="$work/$name"
  log="$BUILD/fuzz/$name.log"
  mkdir -p "$corpus"
  if [ -d "$HERE/corpus/$name" ]; then cp -r "$HERE/corpus/$name/." "$corpus/"; fi
  rm -f "$BUILD/fuzz/$name"-{crash,leak,timeout,oom,slow-unit}-*
  start="$(date +%s)"
  local status=0
  "$target" -max_total_time="$SECONDS_EACH" ${FUZZ_RUNS:+-runs="$FUZZ_RUNS"} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$BUILD/fuzz/${name}-" "$corpus" >"$log" 2>&1 || status=$?
  echo "$status $(( $(date +%s) - start ))" >"$work/$name.result"
}

echo "run_fuzzers: ${#targets[@]} targets, ${SECONDS_EACH}s each, $JOBS at a time"
running=0
for target in "${targets[@]}"; do
  if ((running >= JOBS)); then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$target" &
  running=$((running + 1))
done
wait

status=0
failed=0
printf '%-18s %14s %10s %8s %8s %8s %8s  %s\n' target executions exec/s cov ft corpus seconds result
for target in "${targets[@]}"; do
  name="$(basename "$target" _fuzz)"
  log="$BUILD/fuzz/$name.log"
  read -r code took <"$work/$name.result" || { code=99; took=0; }
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  last="$(grep -E '^#[0-9]+.*cov: [0-9]+' "$log" | tail -1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  corp="$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")"
  result=ok
  if [ "$code" != 0 ]; then
    artifacts=("$BUILD/fuzz/$name"-{crash,leak,timeout,oom}-*)
    result="FAILED (exit $code): ${artifacts[*]:-see $log}"
    status=1
    failed=$((failed + 1))
  fi
  printf '%-18s %14s %10s %8s %8s %8s %8s  %s\n' "$name" "${execs:--}" "${rate:--}" "${cov:--}" "${ft:--}" \
    "${corp:--}" "$took" "$result"
done
if ((status != 0)); then
  echo "run_fuzzers: a target failed; its log is in $BUILD/fuzz/NAME.log" >&2
  for target in "${targets[@]}"; do
    name="$(basename "$target" _fuzz)"
    read -r code _ <"$work/$name.result" || code=99
    if [ "$code" != 0 ]; then
      echo "== $name" >&2
      grep -E 'ERROR|SUMMARY|_fuzz: |runtime error|Test unit written' "$BUILD/fuzz/$name.log" | head -20 >&2 || true
    fi
  done
fi
echo "fuzz: $(( ${#targets[@]} - failed )) passed, $failed failed"
exit $status
