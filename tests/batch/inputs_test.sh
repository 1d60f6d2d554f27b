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
echo "unreadable images named and failed; newer images mirrored again on resume"
