#!/usr/bin/env bash
# A batch of a few hundred small images over two job slots, some of them malformed: every good
# image's mirror is the tool's own, byte for byte; every bad one leaves a log with the tool's
# exact report and any earlier mirror untouched; the summary, the status and the failure lines
# are right, and no scratch remains. A later --resume runs only what failed, and a terminal
# gets a progress bar instead of failure lines.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

in=$work/in
out=$work/out
mkdir -p "$in" "$out"
good=()
for i in $(seq 1 200); do
  make_image "$in/scene$i.pgm" $((1 + i % 17)) $((1 + i % 13)) "$i"
  good+=("$in/scene$i.pgm")
done
# Bad images, each failing at a different statement of the tool.
declare -A bad_images=(
  [header]=$'P2\nbad\n'
  [short]=$'P2\n3 2\n9\n1 2\n'
  [word]=$'P2\n3 2\n9\n1 2 x 4 5 6\n'
  [wide]=$'P2\n2201 1\n9\n'
  [date]=$'P2\n# date 1 2 x 4 5 6\n1 1\n9\n1\n'
  [empty]=''
)
bad=()
for name in "${!bad_images[@]}"; do
  printf '%s' "${bad_images[$name]}" >"$in/bad-$name.pgm"
  bad+=("$in/bad-$name.pgm")
done
# A missing image is named before any job starts and counts as failed, without a log.
missing=$in/missing.pgm
# An earlier mirror of a bad image stays; an earlier log of a good image goes.
echo "earlier mirror" >"$out/bad-header_m.pgm"
echo "earlier failure" >"$out/scene7_m.log"

status=0
"$batch" -j 2 --suffix _m -o "$out" "${good[@]}" "${bad[@]}" "$missing" >"$work/stdout" \
  2>"$work/stderr" || status=$?
[[ $status == 2 ]] || die "status $status with failed images, not 2"
[[ $(cat "$work/stdout") == "200 mirrored, 7 failed, 0 skipped" ]] ||
  die "summary: $(cat "$work/stdout")"
for image in "${good[@]}"; do
  name=${image##*/}
  expect_mirror "$image" "$out/${name%.pgm}_m.pgm"
done
for image in "${bad[@]}"; do
  name=${image##*/}
  expect_log "$image" "$out/${name%.pgm}_m.log"
  grep -qxF "vantor16bit-batch: failed: $image" "$work/stderr" || die "no failure line for $image"
  grep -qxF -- "--- $out/${name%.pgm}_m.log" "$work/stderr" || die "no report for $image"
  [[ $image == */bad-header.pgm || ! -e $out/${name%.pgm}_m.pgm ]] || die "a mirror for $image"
done
[[ $(head -n 1 "$work/stderr") == "vantor16bit-batch: no such image: $missing" ]] ||
  die "missing image not named first: $(head -n 1 "$work/stderr")"
[[ ! -e $out/missing_m.log ]] || die "a log for a missing image"
[[ $(cat "$out/bad-header_m.pgm") == "earlier mirror" ]] || die "earlier mirror was touched"
[[ $(grep -c 'failed: ' "$work/stderr") == 6 ]] || die "not one failure line per failed image"
[[ -s $out/vantor16bit-batch.joblog ]] || die "no job log"
expect_no_scratch "$out"
[[ $(find "$out" -type f | wc -l) == $((200 + 1 + 6 + 2)) ]] || die "stray files in $out"
# The record of outcomes: one line an image, the host that mirrored it here.
results=$out/vantor16bit-batch.results
[[ $(grep -c $'^mirrored\t:\t' "$results") == 200 && $(grep -c $'^failed\t' "$results") == 7 &&
  $(wc -l <"$results") == 207 ]] || die "record of outcomes: $(cat "$results")"
grep -qxF "failed	-	$missing" "$results" || die "the missing image not recorded as failed"
grep -qxF "failed	:	${bad[0]}" "$results" || die "a failed image not recorded: $(cat "$results")"

# Repaired images, resumed: only they run, and their logs go.
bad+=("$missing")
for image in "${bad[@]}"; do make_image "$image" 5 4 9; done
status=0
"$batch" -j 2 --suffix _m --resume -o "$out" "${good[@]}" "${bad[@]}" >"$work/stdout" \
  2>"$work/stderr" || status=$?
[[ $status == 0 ]] || die "status $status after repair: $(cat "$work/stderr")"
[[ $(cat "$work/stdout") == "7 mirrored, 0 failed, 200 skipped" ]] ||
  die "summary on resume: $(cat "$work/stdout")"
for image in "${bad[@]}"; do
  name=${image##*/}
  expect_mirror "$image" "$out/${name%.pgm}_m.pgm"
done
[[ ! -s $work/stderr ]] || die "standard error on success: $(cat "$work/stderr")"
expect_no_scratch "$out"

# On a terminal: a progress line in images, no failure lines while running, the reports at
# the end.
if command -v script >/dev/null; then
  mkdir "$work/tty" "$work/tty-in"
  printf 'P2\nbad\n' >"$work/tty-in/broken.pgm"
  status=0
  script -qec "$(printf '%q ' "$batch" -j 2 -o "$work/tty" "${good[@]:0:40}" "$work/tty-in/broken.pgm")" \
    /dev/null >"$work/terminal" </dev/null || status=$?
  [[ $status == 2 ]] || die "status $status on a terminal"
  grep -q '41 of 41 images 100%, 1 failed' "$work/terminal" || die "no progress in images"
  # The progress line is cleared before the summary, which starts a line of its own.
  grep -q $'\r\e\[K40 mirrored, 1 failed, 0 skipped\r$' "$work/terminal" ||
    die "no summary at the start of a line: $(cat -v "$work/terminal")"
  ! grep -q 'failed: ' "$work/terminal" || die "failure lines on a terminal"
  grep -q "Runtime error: Bad integer" "$work/terminal" || die "no report on a terminal"
else
  echo "terminal form not checked: no script command (util-linux)"
fi
echo "batch of 207 images: mirrors, logs, summary, resume and terminal form as expected"
