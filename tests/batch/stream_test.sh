#!/usr/bin/env bash
# The stream to a host, without ssh: the batch's side of one slot (the worker's --drive) runs the
# host's side (--serve) as its command, here. Every image drawn comes back as the tool's own
# mirror or log; a result cut short or garbled counts for nothing and leaves no file, the
# images after it stay in hand, and a slot whose host is known lost draws nothing. The host's
# side refuses a broken frame.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

worker=$build/vantor16bit-batch-worker
images=()
mkdir "$work/in"
for i in 1 2 3 4 5 6; do
  make_image "$work/in/scene $i.pgm" $((3 + i)) $((2 + i)) "$i"
  images+=("$work/in/scene $i.pgm")
done
printf 'P2\nbad\n' >"$work/in/broken.pgm"
images+=("$work/in/broken.pgm")
: >"$work/in/empty.pgm"
images+=("$work/in/empty.pgm")

# new_scratch: a batch's scratch with the queue of all images, and an empty OUTDIR.
new_scratch() {
  rm -rf "$work/scratch" "$work/out"
  mkdir -p "$work/scratch/job" "$work/scratch/transfer" "$work/out"
  printf '%s\0' "${images[@]}" >"$work/scratch/list"
  echo 0 >"$work/scratch/next"
}

# drive COMMAND...: one slot's stream through COMMAND; sets status, records in $work/records.
drive() {
  status=0
  "$worker" --drive "$work/scratch" s1 "$work/out" "" t "$work/scratch/lost" "$work/err" -- \
    "$@" >"$work/records" 2>"$work/stderr" || status=$?
}

# The host's side, in a job folder of its own as the batch's remote command makes it.
# shellcheck disable=SC2016 # expanded by the command's shell
serve='mkdir -p "$1" && cd "$1" && exec "$2" --serve ""'

# The whole stream: every image's own mirror or log, a record each, in the order drawn.
new_scratch
drive sh -c "$serve" sh "$work/job1" "$worker"
[[ $status == 0 ]] || die "status $status: $(cat "$work/stderr" "$work/err")"
for image in "${images[@]:0:6}"; do expect_mirror "$image" "$work/out/${image##*/}"; done
expect_log "$work/in/broken.pgm" "$work/out/broken.log"
expect_log "$work/in/empty.pgm" "$work/out/empty.log"
expected=$(printf 'M%s\n' "${images[@]:0:6}"; printf 'Fbroken\nFempty\n')
[[ $(tr '\0' '\n' <"$work/records") == "$expected" ]] || die "records: $(tr '\0' '\n' <"$work/records")"
cmp -s "$work/scratch/list" "$work/scratch/job/s1" || die "the slot's list is not what it drew"
grep -qx "vantor16bit-batch: failed: $work/in/broken.pgm" "$work/stderr" || die "$(cat "$work/stderr")"
[[ -z $(find "$work/scratch/transfer" "$work/job1" -mindepth 1 -print -quit) ]] ||
  die "a part file or the host's scratch is left"

# Results cut short at every few hundred bytes: what counts is exactly what is whole in OUTDIR.
# The command is the cut itself, so that its end is the end of the stream.
# shellcheck disable=SC2016 # expanded by the command's shell
serve_cut='mkdir -p "$1" && cd "$1" && mkfifo results && exec 3<&0 &&
  { "$2" --serve "" <&3 >results & } &&
  exec dd iflag=count_bytes count="$3" bs=64K status=none <results'
for cut in 1 21 300 700 1500 2500; do
  new_scratch
  drive sh -c "$serve_cut" sh "$work/job-$cut" "$worker" "$cut"
  [[ $status == 3 ]] || die "status $status with the results cut at $cut bytes, not 3"
  counted=$(tr -cd '\0' <"$work/records" | wc -c)
  present=$(find "$work/out" -type f | wc -l)
  [[ $counted == "$present" ]] || die "cut at $cut: $counted counted, $present in OUTDIR"
  ((counted < ${#images[@]})) || die "cut at $cut: all counted"
  while IFS= read -r -d '' rec; do
    if [[ $rec == M* ]]; then
      expect_mirror "${rec#M}" "$work/out/$(basename "${rec#M}")"
    fi
  done <"$work/records"
  [[ -z $(find "$work/scratch/transfer" -mindepth 1 -print -quit) ]] || die "cut at $cut: part left"
done

# A garbled result header: nothing counts, nothing is left.
new_scratch
drive sh -c 'printf "X%020d" 5'
[[ $status == 3 && ! -s $work/records ]] || die "a garbled result: status $status, $(cat "$work/records")"
[[ -z $(find "$work/out" "$work/scratch/transfer" -type f -print -quit) ]] || die "files made"

# A host lost: ssh's own status comes back, the images in hand are not counted.
new_scratch
drive sh -c 'dd bs=100 count=1 status=none >/dev/null; exit 255'
[[ $status == 255 && ! -s $work/records ]] || die "a lost host: status $status"
(($(tr -cd '\0' <"$work/scratch/job/s1" | wc -c) > 0)) || die "a lost host had nothing in hand"

# A slot whose host is known lost draws nothing.
new_scratch
mkdir "$work/scratch/lost"
drive sh -c "$serve" sh "$work/job2" "$worker"
[[ $status == 0 && ! -s $work/records && ! -s $work/scratch/job/s1 ]] ||
  die "a lost host's slot drew: status $status"
[[ $(cat "$work/scratch/next") == 0 ]] || die "the queue moved"

# The host's side refuses what is not a frame, and a frame cut short, with no result.
frame() { printf '%s%020d%020d%s' "$1" "${#2}" "$3" "$2"; }
for bad in "$(printf 'I%020d' 1)" "$(printf 'Q%020d%020d' 1 0)x" "$(printf 'I%020s%020d' x 0)x" \
  "$(frame N "$work/in/broken.pgm" 4)" "$(frame I "$work/in/broken.pgm" 40)P2"; do
  rm -rf "$work/job3"
  mkdir "$work/job3"
  status=0
  (cd "$work/job3" && printf '%s' "$bad" | "$worker" --serve "" >"$work/results" 2>"$work/stderr") ||
    status=$?
  [[ $status == 1 && ! -s $work/results ]] || die "frame '$bad': status $status, $(cat "$work/results")"
  grep -q -e 'broke off' -e 'cannot receive' "$work/stderr" || die "frame '$bad': $(cat "$work/stderr")"
  [[ -z $(find "$work/job3" -mindepth 1 -print -quit) ]] || die "frame '$bad': scratch left"
done
echo "the stream to a host: every result whole or not counted; broken frames refused"
