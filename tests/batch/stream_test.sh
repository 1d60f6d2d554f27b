#!/usr/bin/env bash
# The stream to a host, without ssh: one job slot (the worker's --slot) runs the host's side
# (--serve, or --serve-paths for a host that sees the files) as its command, here. Every image
# drawn comes back as the tool's own mirror or log; a result cut short or garbled counts for
# nothing and leaves no file, the images in hand go back to the queue with a reason that is
# never empty, and a slot whose host is known lost draws nothing. Beside a slot here, a lost
# or silent host costs nothing: every image is mirrored in the same batch. The host's side
# refuses a broken frame.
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
# The last two are smaller than the one before them: the host receives every image into one
# file, which each overwrites, so a tail of the one before would show in their logs.
printf 'P2\nbad\n' >"$work/in/broken.pgm"
images+=("$work/in/broken.pgm")
: >"$work/in/empty.pgm"
images+=("$work/in/empty.pgm")

# new_scratch: a batch's scratch with the queue of all images, and an empty OUTDIR.
new_scratch() {
  rm -rf "$work/scratch" "$work/out"
  mkdir -p "$work/scratch/slot" "$work/out"
  printf '%s\0' "${images[@]}" >"$work/scratch/list"
  "$worker" --queue "$work/scratch"
}

# plan N MODE COMMAND...: slot N's plan, its host named testhost.
plan() {
  local number=$1 mode=$2
  shift 2
  printf '%s\0' "$mode" 1 testhost "$@" >"$work/scratch/slot/$number"
}

# drive MODE COMMAND...: one slot's stream through COMMAND; sets status.
drive() {
  plan 1 "$@"
  status=0
  "$worker" --slot "$work/scratch" 1 "$work/out" "" t >"$work/stdout" 2>"$work/stderr" ||
    status=$?
  [[ ! -s $work/stdout ]] || die "a slot wrote to standard output: $(cat "$work/stdout")"
}

# records: the records of outcomes, one a line.
records() { cat "$work/scratch/records" 2>/dev/null || true; }
lost_reason() { cat "$work/scratch/lost/1" 2>/dev/null || true; }
given_back() { wc -l <"$work/scratch/back"; }

# The host's side, in a job folder of its own as the batch's remote command makes it.
# shellcheck disable=SC2016 # expanded by the command's shell
serve='mkdir -p "$1" && cd "$1" && exec "$2" --serve ""'

# The whole stream: every image's own mirror or log, a record each, in the order drawn.
new_scratch
drive transfer sh -c "$serve" sh "$work/job1" "$worker"
[[ $status == 2 ]] || die "status $status: $(cat "$work/stderr")"
for image in "${images[@]:0:6}"; do expect_mirror "$image" "$work/out/${image##*/}"; done
expect_log "$work/in/broken.pgm" "$work/out/broken.log"
expect_log "$work/in/empty.pgm" "$work/out/empty.log"
expected=$(printf 'M %s 1\n' 0 1 2 3 4 5; printf 'F %s 1\n' 6 7)
[[ $(records) == "$expected" ]] || die "records: $(records)"
[[ $(given_back) == 0 && -z $(lost_reason) ]] || die "a whole stream gave images back"
grep -qx "vantor16bit-batch: failed: $work/in/broken.pgm" "$work/stderr" || die "$(cat "$work/stderr")"
[[ -z $(find "$work/scratch/slot" "$work/job1" -name '*.part' -print -o -path "$work/job1/*" -print |
  head -n 1) ]] || die "a part file or the host's scratch is left"

# The same through paths, to a host that sees the files: its worker mirrors into OUTDIR, and a
# result counts once it is there as seen from here.
# shellcheck disable=SC2016 # expanded by the command's shell
serve_paths='exec "$1" --serve-paths "$2" "" "$3"'
new_scratch
drive files sh -c "$serve_paths" sh "$worker" "$work/out" "$work/scratch"
[[ $status == 2 ]] || die "paths: status $status: $(cat "$work/stderr")"
for image in "${images[@]:0:6}"; do expect_mirror "$image" "$work/out/${image##*/}"; done
expect_log "$work/in/broken.pgm" "$work/out/broken.log"
[[ $(records) == "$expected" ]] || die "paths: records: $(records)"
[[ -z $(find "$work/scratch" -name 'job.*' -print -quit) ]] || die "paths: the host's scratch is left"
# A host whose results land where this machine does not see them is given up on, and what it
# had in hand goes back.
new_scratch
mkdir "$work/elsewhere"
drive files sh -c "$serve_paths" sh "$worker" "$work/elsewhere" "$work/scratch"
[[ $status == 3 && -z $(records) ]] || die "results elsewhere: status $status, $(records)"
[[ $(lost_reason) == "its result $work/out/scene 1.pgm is not there as seen from this machine" ]] ||
  die "results elsewhere: $(lost_reason)"
(($(given_back) > 0)) || die "results elsewhere: nothing went back"

# A host that sees the files answers several paths at once: whole answers that come before a
# garbled one count, each with its mirror in OUTDIR, and the images in hand go back.
# shellcheck disable=SC2016 # expanded by the command's shell
serve_paths_cut='"$1" --serve-paths "$2" "" "$3" |
  { head -c "$4"; printf "X%020d" 0; }'
for whole in 0 1 3 4 6; do
  new_scratch
  drive files sh -c "$serve_paths_cut" sh "$worker" "$work/out" "$work/scratch" $((21 * whole))
  expected=""
  for ((index = 0; index < whole; index++)); do expected+="M $index 1"$'\n'; done
  [[ $status == 3 && $(records) == "${expected%$'\n'}" ]] ||
    die "$whole whole answers, then a garbled one: status $status, records $(records)"
  [[ $(lost_reason) == "its stream sent what is not a result" ]] ||
    die "$whole whole answers, then a garbled one: $(lost_reason)"
  (($(given_back) == ${#images[@]} - whole)) || die "$whole whole answers: $(given_back) went back"
done

# Results cut short at every few hundred bytes: what counts is exactly what is whole in OUTDIR,
# and the images in hand go back to the queue. The command is the cut itself, so that its end
# is the end of the stream.
# shellcheck disable=SC2016 # expanded by the command's shell
serve_cut='mkdir -p "$1" && cd "$1" && mkfifo results && exec 3<&0 &&
  { "$2" --serve "" <&3 >results & } &&
  exec dd iflag=count_bytes count="$3" bs=64K status=none <results'
for cut in 1 21 300 700 1500 2500; do
  new_scratch
  drive transfer sh -c "$serve_cut" sh "$work/job-$cut" "$worker" "$cut"
  [[ $status == 3 ]] || die "status $status with the results cut at $cut bytes, not 3"
  counted=$(records | wc -l)
  present=$(find "$work/out" -type f | wc -l)
  [[ $counted == "$present" ]] || die "cut at $cut: $counted counted, $present in OUTDIR"
  ((counted < ${#images[@]})) || die "cut at $cut: all counted"
  (($(given_back) > 0)) || die "cut at $cut: nothing went back"
  [[ -n $(lost_reason) ]] || die "cut at $cut: no reason"
  while read -r kind index _; do
    if [[ $kind == M ]]; then
      expect_mirror "${images[index]}" "$work/out/$(basename "${images[index]}")"
    fi
  done < <(records)
  [[ -z $(find "$work/scratch/slot" -name '*.part' -print -quit) ]] || die "cut at $cut: part left"
done

# A garbled result header: nothing counts, nothing is left, and the reason says so.
new_scratch
drive transfer sh -c 'printf "X%020d" 5'
[[ $status == 3 && -z $(records) ]] || die "a garbled result: status $status, $(records)"
[[ $(lost_reason) == "its stream sent what is not a result" ]] || die "garbled: $(lost_reason)"
[[ -z $(find "$work/out" "$work/scratch/slot" -name '*.part' -print -o -path "$work/out/*" -print |
  head -n 1) ]] || die "files made"

# A host lost without a word (ssh's status 255): the images in hand go back, and the reason is
# never empty.
new_scratch
drive transfer sh -c 'dd bs=100 count=1 status=none >/dev/null; exit 255'
[[ $status == 3 && -z $(records) ]] || die "a lost host: status $status"
(($(given_back) > 0)) || die "a lost host had nothing in hand"
[[ $(lost_reason) == "its connection ended" ]] || die "a lost host: reason $(lost_reason)"
# ... or with one: its last line.
new_scratch
drive transfer sh -c 'echo "Connection reset by peer" >&2; exit 255'
[[ $(lost_reason) == "Connection reset by peer" ]] || die "a lost host: reason $(lost_reason)"

# A slot whose host is known lost draws nothing.
new_scratch
mkdir "$work/scratch/lost"
echo "gone" >"$work/scratch/lost/1"
drive transfer sh -c "$serve" sh "$work/job2" "$worker"
[[ $status == 0 && -z $(records) ]] || die "a lost host's slot drew: status $status"
[[ $(cut -d ' ' -f 1 "$work/scratch/queue") == 00000000000000000000 ]] || die "the queue moved"

# Beside a slot here, a host lost and a host fallen silent (it takes images and says nothing,
# as a host behind a link that is down): both are given up, their images go back, and the
# slot here mirrors every image in the same batch. One line names each host and why. The
# silent one stays when its input ends, as a frozen host does: once the queue is done the slot
# closes the stream's input, and a stand-in that ended then would be a host that ended early.
for host in 'dd bs=100 count=1 status=none >/dev/null; exit 255' \
  'exec 3>&1 >/dev/null; cat; exec sleep 60'; do
  new_scratch
  printf '%s\0' here 0 : >"$work/scratch/slot/1"
  plan 2 transfer sh -c "$host"
  : >"$work/scratch/records"
  for slot in 1 2; do
    "$worker" --slot "$work/scratch" "$slot" "$work/out" "" - 2>"$work/stderr-$slot" &
  done
  wait || true
  status=0
  "$worker" --sum "$work/scratch" "$work/out" "" 0 >"$work/stdout" 2>"$work/stderr" || status=$?
  [[ $status == 2 && $(head -n 1 "$work/stdout") == "6 mirrored, 2 failed, 0 skipped" ]] ||
    die "a host given up beside this machine: status $status, $(cat "$work/stdout")"
  for image in "${images[@]:0:6}"; do expect_mirror "$image" "$work/out/${image##*/}"; done
  line=$(grep -v -e '^--- ' -e '^At line' -e '^No traceback' -e '^Runtime error' -e ': vantor16bit exit' \
    "$work/stderr")
  [[ $line =~ ^"vantor16bit-batch: host testhost was lost with "[1-9][0-9]*" images in hand ("(its connection ended|silent for 20 s)"); they went back to the queue"$ ]] ||
    die "the lost host's line: $line"
  grep -q $'^mirrored\t:\t' "$work/out/vantor16bit-batch.results" || die "no record kept"
  ! grep -q $'\ttesthost\t' "$work/out/vantor16bit-batch.results" || die "the lost host counted"
done

# Slots that all ended before the queue did (none ran here) leave images not run: the sum says
# so, never nothing.
new_scratch
printf '%s\0' here 0 : >"$work/scratch/slot/1"
status=0
"$worker" --sum "$work/scratch" "$work/out" "" 0 >"$work/stdout" 2>"$work/stderr" || status=$?
[[ $status == 2 && $(head -n 1 "$work/stdout") == "0 mirrored, 0 failed, 0 skipped, 8 not run" ]] ||
  die "slots ended early: status $status, $(cat "$work/stdout")"
[[ $(cat "$work/stderr") == "vantor16bit-batch: 8 images were not run: every job slot ended before the queue did (see $work/out/vantor16bit-batch.joblog)" ]] ||
  die "slots ended early without a word: $(cat "$work/stderr")"

# A slot that died with images in hand (its record never written): the slots that wait for
# them stop once no slot that could give any back is left, not each waiting for the other.
new_scratch
for slot in 1 2 3; do printf '%s\0' here 0 : >"$work/scratch/slot/$slot"; done
printf '%020d %020d %020d\n' 8 0 1 >"$work/scratch/queue"
pids=()
for slot in 1 2; do
  timeout 30 "$worker" --slot "$work/scratch" "$slot" "$work/out" "" t 2>"$work/stderr" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  status=0
  wait "$pid" || status=$?
  [[ $status == 0 ]] || die "slots waiting for a dead one: status $status"
done
[[ -z $(records) ]] || die "slots waiting for a dead one recorded: $(records)"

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
