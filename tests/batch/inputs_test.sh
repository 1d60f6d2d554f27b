#!/usr/bin/env bash
# Images that cannot be read as files are all named before the first job and count as failed,
# while the rest are mirrored; --resume mirrors again an image that is newer than its mirror,
# says how many, and leaves the others alone.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

mkdir "$work/in" "$work/in/folder.pgm" "$work/out"
mkfifo "$work/in/pipe.pgm"
images=()
for i in 1 2 3 4; do
  make_image "$work/in/scene$i.pgm" 5 3 "$i"
  images+=("$work/in/scene$i.pgm")
done
odd=("$work/in/missing.pgm" "$work/in/folder.pgm" "$work/in/pipe.pgm")

status=0
"$batch" -j 2 -o "$work/out" "${odd[0]}" "${images[@]:0:2}" "${odd[1]}" "${images[@]:2}" \
  "${odd[2]}" >"$work/stdout" 2>"$work/stderr" || status=$?
[[ $status == 2 ]] || die "status $status with unreadable images, not 2"
[[ $(cat "$work/stdout") == "4 mirrored, 3 failed, 0 skipped" ]] || die "$(cat "$work/stdout")"
expected="vantor16bit-batch: no such image: ${odd[0]}
vantor16bit-batch: not a regular file: ${odd[1]}
vantor16bit-batch: not a regular file: ${odd[2]}"
[[ $(head -n 3 "$work/stderr") == "$expected" ]] || die "unreadable images: $(cat "$work/stderr")"
for image in "${images[@]}"; do expect_mirror "$image" "$work/out/${image##*/}"; done
expect_no_scratch "$work/out"

# Only unreadable images: nothing runs, all failed.
status=0
"$batch" -o "$work/out" "${odd[0]}" >"$work/stdout" 2>/dev/null || status=$?
[[ $status == 2 && $(cat "$work/stdout") == "0 mirrored, 1 failed, 0 skipped" ]] ||
  die "status $status, $(cat "$work/stdout") for one missing image"

# One image changed after its mirror was made: --resume mirrors it again, and only it.
kept=$(stat -c %i:%Y "$work/out/scene1.pgm")
make_image "$work/in/scene3.pgm" 7 2 99
touch -d '+2 seconds' "$work/in/scene3.pgm"
"$batch" -j 2 --resume -o "$work/out" "${images[@]}" >"$work/stdout"
[[ $(cat "$work/stdout") == "newer than their mirrors, mirrored again: 1
1 mirrored, 0 failed, 3 skipped" ]] || die "resume after a change: $(cat "$work/stdout")"
expect_mirror "$work/in/scene3.pgm" "$work/out/scene3.pgm"
[[ $(stat -c %i:%Y "$work/out/scene1.pgm") == "$kept" ]] || die "scene1 was mirrored again"
# Newer as bash's -nt has it, to the nanosecond: one nanosecond newer runs again, the same time
# does not.
touch -d @1700000000.000000002 "$work/in/scene1.pgm" "$work/in/scene2.pgm"
touch -d @1700000000.000000001 "$work/out/scene1.pgm"
touch -d @1700000000.000000002 "$work/out/scene2.pgm"
"$batch" --resume -o "$work/out" "$work/in/scene1.pgm" "$work/in/scene2.pgm" >"$work/stdout"
[[ $(cat "$work/stdout") == "newer than their mirrors, mirrored again: 1
1 mirrored, 0 failed, 1 skipped" ]] || die "resume to the nanosecond: $(cat "$work/stdout")"

# Thousands of images, a list far larger than a pipe holds, the missing ones among them named
# in order; then all skipped on --resume; then one name twice at the very end is refused.
long=$work/many/$(printf 'f%.0s' $(seq 1 100))
mkdir -p "$long"
many=()
for i in $(seq 1 3000); do
  if ((i % 3)); then ln "$work/in/scene4.pgm" "$long/image$i.pgm"; fi
  many+=("$long/image$i.pgm")
done
status=0
"$batch" -j 2 -o "$work/many/out" "${many[@]}" >"$work/stdout" 2>"$work/stderr" || status=$?
[[ $status == 2 && $(cat "$work/stdout") == "2000 mirrored, 1000 failed, 0 skipped" ]] ||
  die "thousands: status $status, $(cat "$work/stdout")"
[[ $(head -n 1000 "$work/stderr") == "$(printf 'vantor16bit-batch: no such image: %s\n' \
  "${many[@]:2:1}" $(seq -f "$long/image%g.pgm" 6 3 3000))" ]] ||
  die "thousands: the missing images not named in order: $(head -n 3 "$work/stderr")"
mirrors=("$work/many/out"/*.pgm)
((${#mirrors[@]} == 2000)) || die "thousands: ${#mirrors[@]} mirrors, not 2000"
"$batch" -j 2 --resume -o "$work/many/out" "${many[@]}" >"$work/stdout" 2>/dev/null || true
[[ $(cat "$work/stdout") == "0 mirrored, 1000 failed, 2000 skipped" ]] ||
  die "thousands on resume: $(cat "$work/stdout")"
status=0
"$batch" -o "$work/many/out" "${many[@]}" "$work/in/image1.pgm" 2>"$work/stderr" || status=$?
[[ $status == 64 && $(head -n 1 "$work/stderr") == "vantor16bit-batch: $work/in/image1.pgm and \
$long/image1.pgm would both be mirrored to $work/many/out/image1.pgm" ]] ||
  die "thousands: status $status with one name twice: $(cat "$work/stderr")"
echo "unreadable images named and failed; newer images mirrored again on resume"
