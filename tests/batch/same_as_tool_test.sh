#!/usr/bin/env bash
# Each image of a batch is the run vantor16bit makes of it on its own, on every odd or broken
# image the tool is tested with: the input files of the end-to-end cases, the seeds of the
# whole-run fuzz target on image bytes, and the largest grid (read in halves). Every image gives
# the tool's mirror byte for byte, or a log with the tool's exit status and exact report. A stop
# sent to a worker alone ends the image in progress, which is then neither mirrored nor failed.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

root=$(cd "$(dirname "$0")/../.." && pwd)
cases=$root/tests/e2e/cases
seeds=$root/fuzz/corpus/whole_run_image_fuzz
[[ -d $cases && -d $seeds ]] || die "no end-to-end cases or fuzz seeds under $root"
in=$work/in
out=$work/out
mkdir "$in" "$out"

# Every plain file of a case but its control files, under a name of its own.
for dir in "$cases"/*/; do
  case_name=$(basename "$dir")
  for file in "$dir"*; do
    name=$(basename "$file")
    [[ -f $file && ! -L $file ]] || continue
    case $name in
      vantor.par | expected-* | *.sh | stdin | redirect | run-as-nobody | about) continue ;;
    esac
    cp "$file" "$in/case-$case_name-${name%.pgm}.pgm"
  done
done
for seed in "$seeds"/*; do cp "$seed" "$in/seed-$(basename "$seed").pgm"; done
# shellcheck source-path=SCRIPTDIR/../e2e/lib source=generated_image.sh
source "$root/tests/e2e/lib/generated_image.sh"
write_image 2200 2200 30 37 101 >"$in/grid-2200.pgm"
images=("$in"/*.pgm)
((${#images[@]} > 150)) || die "only ${#images[@]} images gathered"

status=0
"$batch" -j 2 -o "$out" "${images[@]}" >"$work/stdout" 2>"$work/stderr" || status=$?
mirrored=0
failed=0
for image in "${images[@]}"; do
  name=${image##*/}
  if [[ -e $out/${name%.pgm}.log ]]; then
    expect_log "$image" "$out/${name%.pgm}.log"
    failed=$((failed + 1))
  else
    expect_mirror "$image" "$out/$name"
    mirrored=$((mirrored + 1))
  fi
done
((mirrored > 20 && failed > 20)) || die "$mirrored mirrored and $failed failed: not a mixed set"
[[ $(cat "$work/stdout") == "$mirrored mirrored, $failed failed, 0 skipped" ]] ||
  die "summary: $(cat "$work/stdout")"
[[ $status == 2 ]] || die "status $status with failed images, not 2"
expect_no_scratch "$out"

# start_worker NAME: a worker on an image that is a named pipe no one writes, so the tool waits
# for it until it is ended; the records go to $work/NAME.records. Sets pid and child.
mkfifo "$work/waiting.pgm"
start_worker() {
  mkdir "$work/$1" "$work/$1-scratch"
  "$build/vantor16bit-batch-worker" "$work/$1" "" "$work/$1-scratch" - "$work/waiting.pgm" \
    >"$work/$1.records" &
  pid=$!
  child=""
  for _ in $(seq 1 500); do
    child=$(pgrep -P "$pid" || true)
    [[ -z $child ]] || return 0
    sleep 0.01
  done
  die "the worker started no child"
}

# wait_for_worker: sets status to the worker's exit status once it has ended; a run that
# outlives the signal meant to end it would leave the worker waiting for ever.
wait_for_worker() {
  status=0
  for _ in $(seq 1 100); do
    if ! kill -0 "$child" 2>/dev/null; then
      wait "$pid" || status=$?
      return
    fi
    sleep 0.1
  done
  kill -KILL "$child" "$pid" 2>/dev/null || true
  die "the tool's run was not ended by the signal"
}

# The tool's run ended by a signal: the image failed, and its log says so.
start_worker killed
kill -TERM "$child"
wait_for_worker
[[ $status == 1 ]] || die "worker status $status after its child was killed, not 1"
[[ $(tr '\0' '\n' <"$work/killed.records") == Fwaiting ]] || die "no failure record"
[[ $(cat "$work/killed/waiting.log") == "$work/waiting.pgm: vantor16bit ended by signal Terminated" ]] ||
  die "log of a killed run: $(cat "$work/killed/waiting.log")"

# The worker stopped: the run in progress ends with it, and the image leaves no record, mirror
# or log.
start_worker stopped
kill -TERM "$pid"
wait_for_worker
[[ $status == $((128 + 15)) ]] || die "worker status $status after SIGTERM, not 143"
[[ ! -s $work/stopped.records ]] || die "a record for a stopped image"
[[ -z $(find "$work/stopped" "$work/stopped-scratch" -mindepth 1 -print -quit) ]] ||
  die "files left by a stopped image"
echo "${#images[@]} images: $mirrored mirrors and $failed logs as the tool's own; kill and stop as a run's"
