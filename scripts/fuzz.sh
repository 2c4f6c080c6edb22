#!/usr/bin/env bash
# Runs every libFuzzer program of BUILD_DIR for SECONDS each, all at once, starting from fuzz/corpus/<target>/.
# New inputs go to a working copy of the corpus under BUILD_DIR, so the repository's corpus stays small; a
# crash is written to BUILD_DIR/crashes/<target>/ and fails the run (keep it as a regression case by copying
# it into fuzz/corpus/<target>/ once it is mended).
#
#   scripts/fuzz.sh BUILD_DIR [SECONDS]
set -uo pipefail

build=${1:?usage: scripts/fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
case "$seconds" in
  '' | *[!0-9]*) echo "fuzz: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(save_store prefs_store script command_line save_game game_in_progress replay_file)

pids=()
for t in "${targets[@]}"; do
  program="$build/fuzz_$t"
  if [ ! -x "$program" ]; then
    echo "fuzz: $program is missing (make fuzz builds it)" >&2
    exit 2
  fi
  work="$build/corpus/$t"
  crashes="$build/crashes/$t"
  mkdir -p "$work" "$crashes"
  cp -f "$root/fuzz/corpus/$t/"* "$work/"
  # -timeout: an input that takes longer than 10 s is a hang; -rss_limit_mb: one that needs 2 GB is a fault.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -artifact_prefix="$crashes/" -print_final_stats=1 "$work" > "$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done

status=0
runs_total=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-$t.log" | tail -1)
    runs=${runs:-0}
    runs_total=$((runs_total + runs))
    echo "fuzz: $t: $runs inputs in ${seconds} s, no fault"
  else
    status=1
    echo "fuzz: $t FAILED; its log is $build/fuzz-$t.log, the input in $build/crashes/$t/" >&2
    tail -n 30 "$build/fuzz-$t.log" >&2
  fi
done
[ $status -eq 0 ] && echo "fuzz: $runs_total inputs in all, no crash, no sanitizer report, no hang"
exit $status
