#!/usr/bin/env bash
# An output directory that fills up (a small tmpfs, so root only): the image whose mirror does
# not fit fails with the tool's report in its log, its earlier mirror stays as it was, the
# other images are mirrored, and no scratch is left. One full before the batch starts ends it
# with one line and status 73, leaving nothing behind; so does one out of inodes while OUTDIR is
# made (status 64).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

[[ $(id -u) == 0 ]] || skip "mounting a small tmpfs needs root"
mkdir "$work/in" "$work/out"
mount -t tmpfs -o size=256k tmpfs "$work/out" || skip "cannot mount a tmpfs here"
mounted=$work/out
small=()
for i in $(seq 1 20); do
  make_image "$work/in/small$i.pgm" 16 16 "$i"
  small+=("$work/in/small$i.pgm")
done
make_image "$work/in/large.pgm" 300 300 7
echo "earlier mirror" >"$work/out/large.pgm"

# One slot, so the large image, given last, fills the disk only after every small one is in:
# with two, a small mirror written while the large one fills the disk may fail too.
status=0
"$batch" -j 1 -o "$work/out" "${small[@]}" "$work/in/large.pgm" >"$work/stdout" 2>"$work/stderr" ||
  status=$?
[[ $status == 2 ]] || die "status $status, not 2: $(cat "$work/stderr")"
[[ $(cat "$work/stdout") == "20 mirrored, 1 failed, 0 skipped" ]] || die "$(cat "$work/stdout")"
for image in "${small[@]}"; do
  name=${image##*/}
  expect_mirror "$image" "$work/out/$name"
done
[[ $(cat "$work/out/large.pgm") == "earlier mirror" ]] || die "the earlier mirror was touched"
log=$work/out/large.log
[[ $(head -n 1 "$log") == "$work/in/large.pgm: vantor16bit exit status 2" ]] || die "$(cat "$log")"
grep -q "^Runtime error: No space left on device$" "$log" || die "no full-disk report: $(cat "$log")"
expect_no_scratch "$work/out"

# A disk already full: one line names OUTDIR, nothing runs, and a new OUTDIR below is not left.
dd if=/dev/zero of="$work/out/fill" bs=4096 2>/dev/null || true
before=$(find "$work/out" | sort)
for outdir in "$work/out" "$work/out/new/deep"; do
  status=0
  "$batch" -o "$outdir" "${small[@]}" >"$work/stdout" 2>"$work/stderr" || status=$?
  [[ $status == 73 ]] || die "status $status on a full disk, not 73: $(cat "$work/stderr")"
  [[ $(cat "$work/stderr") == "vantor16bit-batch: cannot write into the output directory $outdir (No space left on device): nothing was run" ]] ||
    die "on a full disk: $(cat "$work/stderr")"
  [[ ! -s $work/stdout ]] || die "a summary for a batch that ran nothing: $(cat "$work/stdout")"
  [[ $(find "$work/out" | sort) == "$before" ]] || die "files left on a full disk in $outdir"
done
# Out of inodes halfway down a new OUTDIR: refused, and the folders made on the way are removed.
used=$(df --output=iused "$work/out" | tail -n 1)
mount -o remount,nr_inodes=$((used + 2)) "$work/out"
status=0
"$batch" -o "$work/out/new/a/b/c" "${small[@]}" >"$work/stdout" 2>"$work/stderr" || status=$?
[[ $status == 64 ]] || die "status $status out of inodes, not 64: $(cat "$work/stderr")"
grep -q "cannot make the output directory $work/out/new/a/b/c" "$work/stderr" ||
  die "out of inodes: $(cat "$work/stderr")"
[[ $(find "$work/out" | sort) == "$before" ]] || die "folders left when out of inodes"

# With nothing left to run, a full disk is no matter.
"$batch" --resume -o "$work/out" "${small[@]}" >"$work/stdout"
[[ $(cat "$work/stdout") == "0 mirrored, 0 failed, 20 skipped" ]] || die "$(cat "$work/stdout")"
echo "full output disk: one failure with its report, the rest mirrored; a full disk at the start"
echo "named in one line"
