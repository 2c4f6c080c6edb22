#!/usr/bin/env bash
# Runs the phases of make test (the Makefile's TEST_PHASES) in their order, each one a make target, and prints
# the time of each as it ends and all of them at the end. A phase written NAME& runs in the background, beside
# the phases after it, its output in a log file; the phase "wait" waits for every phase in the background and
# fails if one of them failed (with the end of its log).
#
#   MAKE=make scripts/make-test.sh     (make test runs it; MAKEFLAGS carries the variables given to make)
#
# The browser build's libraries are such a phase: most of their time is the configure of SDL2, whose checks run
# one at a time on one core, so they are built on one job beside the first builds.
set -uo pipefail
cd "$(dirname "$0")/.."
make=${MAKE:-make}

read -r -a phases <<< "$($make --no-print-directory -s test-phases)"
[ ${#phases[@]} -gt 0 ] || { echo "make test: no phases (make test-phases printed nothing)" >&2; exit 2; }
logs=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-make-test.XXXXXX")
trap 'rm -rf "$logs"' EXIT
report=()
background=()
start=$SECONDS

note() {
  echo "make test: $(date -u +%H:%M:%S) $*"
}

finish() {
  local status=$1
  note "$([ "$status" -eq 0 ] && echo "every phase passed" || echo "FAILED") after $((SECONDS - start)) s:"
  printf '%s\n' "${report[@]}"
  exit "$status"
}

# Waits for every phase in the background; fails the run if one of them failed.
wait_all() {
  local failed=0 entry name pid status
  for entry in ${background[@]+"${background[@]}"}; do
    read -r name pid <<< "$entry"
    status=0
    wait "$pid" || status=$?
    report+=("$(printf '  %-16s %5d s  (in the background, ended by %d s)' "$name" "$(cat "$logs/$name.took" 2> /dev/null || echo 0)" \
      "$((SECONDS - start))")")
    if [ $status -ne 0 ]; then
      note "$name (in the background) FAILED; the end of its output:" >&2
      tail -n 40 "$logs/$name.log" >&2
      failed=1
    else
      note "$name (in the background) passed"
    fi
  done
  background=()
  return $failed
}

for phase in "${phases[@]}"; do
  if [ "$phase" = wait ]; then
    began=$SECONDS
    wait_all || finish 1
    report+=("$(printf '  %-16s %5d s' "(waiting)" "$((SECONDS - began))")")
    continue
  fi
  if [[ $phase == *'&' ]]; then
    name=${phase%&}
    note "$name begins in the background (its output: the end of it on a failure)"
    (
      began=$SECONDS
      status=0
      $make --no-print-directory "$name" JOBS=1 > "$logs/$name.log" 2>&1 || status=$?
      echo $((SECONDS - began)) > "$logs/$name.took"
      exit $status
    ) &
    background+=("$name $!")
    continue
  fi
  began=$SECONDS
  note "$phase begins"
  status=0
  $make --no-print-directory "$phase" || status=$?
  took=$((SECONDS - began))
  report+=("$(printf '  %-16s %5d s' "$phase" "$took")")
  note "$phase took $took s"
  if [ $status -ne 0 ]; then
    note "$phase FAILED" >&2
    wait_all > /dev/null 2>&1
    finish $status
  fi
done
wait_all || finish 1
finish 0
