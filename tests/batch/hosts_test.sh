#!/usr/bin/env bash
# A second host for real: an sshd in network and mount namespaces of the test's own, which
# sees none of the test's images or output (see start_host). Through it: the batch with
# --transfer, this machine and the host together, and (on a folder both see) without
# --transfer, each give the same mirrors and logs as one machine; relative --hosts and -F files
# work, as does a host with the tool and little else; hosts that cannot run the batch are named
# before anything runs; a host lost after its work but before its results return counts none
# of them and says so in one line: beside this machine its images go back and all are
# mirrored in the same batch, alone the rest is left to --resume, after which every image is
# mirrored once and nothing is left on it; a host whose link goes down is given up within the
# stream's silence limit.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

start_host
in=$work/private/"in put"
shared=$work/shared
mkdir -p "$in" "$shared/in" "$work/local"
images=()
for i in $(seq 1 60); do
  make_image "$in/scene $i.pgm" $((2 + i % 9)) $((1 + i % 7)) "$i"
  images+=("$in/scene $i.pgm")
done
printf 'P2\nbad\n' >"$in/broken 'one'.pgm"
images+=("$in/broken 'one'.pgm")
cp "${images[@]}" "$shared/in/"
# shellcheck disable=SC2034 # used through run_batch by name
shared_images=("$shared/in"/*)
printf 'nshost\n' >"$work/host-only"
printf '1/:\n# the test host\n2/nshost\n' >"$work/both"
# An alias for a host that is not there: its port is closed.
printf 'Host gone\n  HostName %s\n  Port 2299\n' "$host_address" >>"$work/ssh/ssh_config"
# The host's worker leaves a mark, so that the test sees the host did work. Armed, it keeps its
# results on the host, says when the first is made (the moment the test takes the host away),
# and holds its session open until then.
ln -s "$host_prefix/bin/vantor16bit" "$host_hooks/vantor16bit"
cat >"$host_hooks/vantor16bit-batch-worker" <<HOOK
#!/bin/sh
worker=$host_prefix/libexec/vantor16bit/vantor16bit-batch-worker
echo "\$*" >>"$work/host-worker.log"
if [ -e "$work/hook.armed" ] && [ "\$1" = --serve ]; then
  held=\$(mktemp "$work/held.XXXXXX")
  exec 3<&0
  "\$worker" "\$@" <&3 >"\$held" &
  until [ -s "\$held" ]; do sleep 0.05; done
  touch "$work/hook.reached"
  sleep 600
fi
exec "\$worker" "\$@"
HOOK
chmod +x "$host_hooks/vantor16bit-batch-worker"

# run_batch OUTDIR IMAGES_VAR OPTION...: the batch of all images; one image fails.
run_batch() {
  local outdir=$1 status=0
  local -n list=$2
  shift 2
  mkdir -p "$outdir"
  "$batch" -j 2 "$@" -o "$outdir" "${list[@]}" >"$work/stdout" 2>"$work/stderr" || status=$?
  [[ $status == 2 ]] || die "status $status in $outdir: $(cat "$work/stderr")"
  [[ $(cat "$work/stdout") == "60 mirrored, 1 failed, 0 skipped" ]] || die "$outdir: $(cat "$work/stdout" "$work/stderr")"
  ! grep -v -e '^vantor16bit-batch: failed: ' -e '^--- ' -e "/broken 'one'.pgm: " -e '^At line' \
    -e '^No traceback' -e '^Runtime error' "$work/stderr" || die "chatter on standard error"
  expect_no_scratch "$outdir"
}

# expect_host_clean CASE: nothing of the batch is left in the host's TMPDIR. The host's side
# removes its scratch once its channel has closed, which may be a moment after the batch ends.
expect_host_clean() {
  for _ in $(seq 1 50); do
    [[ -n $(find "$host_tmp" -mindepth 1 -print -quit) ]] || return 0
    sleep 0.1
  done
  die "scratch left on the host after $1: $(find "$host_tmp" -mindepth 1)"
}

# same_as_local OUTDIR: the mirrors and logs in OUTDIR are those of the single-machine run.
same_as_local() {
  diff -r -x vantor16bit-batch.joblog -x vantor16bit-batch.results "$work/local" "$1" >&2 || die "$1 differs from one machine"
}

# host_worked: the host ran some jobs since the last call.
host_worked() {
  [[ -s $work/host-worker.log ]] || die "no job ran on the host"
  rm -f "$work/host-worker.log"
}

run_batch "$work/local" images
run_batch "$work/private/transfer" images --hosts "$work/host-only" --transfer
host_worked
same_as_local "$work/private/transfer"
for image in "${images[@]:0:60}"; do
  name=${image##*/}
  expect_mirror "$image" "$work/private/transfer/${name%.pgm}.pgm"
done
expect_log "$in/broken 'one'.pgm" "$work/private/transfer/broken 'one'.log"
run_batch "$work/private/both" images --hosts "$work/both" --transfer
host_worked
same_as_local "$work/private/both"

# Relative to where the user stands: the host file and the ssh configuration it names.
cp "$work/ssh/ssh_config" "$work/relative.config"
(cd "$work" && PARALLEL_SSH="ssh -F relative.config" run_batch private/relative images \
  --hosts host-only --transfer)
host_worked
same_as_local "$work/private/relative"

# A host with the tool and little else (no tar, no rsync) serves --transfer all the same.
printf 'bare\n' >"$work/bare-host"
run_batch "$work/private/bare" images --hosts "$work/bare-host" --transfer
same_as_local "$work/private/bare"

# A folder both see: no --transfer needed. Its log names the image where the host sees it.
run_batch "$shared/out" shared_images --hosts "$work/host-only"
diff -r -x vantor16bit-batch.joblog -x vantor16bit-batch.results -x "broken 'one'.log" "$work/local" "$shared/out" >&2 ||
  die "the shared run differs from one machine"
expect_log "$shared/in/broken 'one'.pgm" "$shared/out/broken 'one'.log"
expect_host_clean "the first batches"

# Hosts that cannot run the batch, each named before anything runs.
bad_host() {
  local hosts=$1 message=$2 status=0
  shift 2
  mkdir -p "$work/private/bad"
  printf '%s\n' "$hosts" >"$work/bad-hosts"
  "$batch" --hosts "$work/bad-hosts" -o "$work/private/bad" "$@" "${images[@]}" \
    >"$work/stdout" 2>"$work/stderr" || status=$?
  [[ $status == 69 ]] || die "status $status for $hosts, not 69"
  grep -qF "$message" "$work/stderr" || die "for $hosts: $(cat "$work/stderr")"
  [[ -z $(find "$work/private/bad" -mindepth 1 -print -quit) ]] || die "files made for $hosts"
}
bad_host notmp "host notmp cannot make a folder in its TMPDIR, which --transfer needs" --transfer
bad_host notool "host notool has no vantor16bit on its PATH" --transfer
bad_host nshost "host nshost cannot read ${images[0]}: give --transfer"
bad_host gone "cannot reach host gone: "
grep -q '^vantor16bit-batch: cannot reach host gone: .*[^[:space:]]' "$work/stderr" ||
  die "no reason why the host cannot be reached: $(cat "$work/stderr")"

# A missing image first in its job fails alone, named before any job as on one machine.
missing=("$in/missing.pgm" "${images[@]:0:5}")
run_one() {
  local status=0
  mkdir -p "$1"
  "$batch" -j 1 "${@:2}" -o "$1" "${missing[@]}" >"$work/stdout" 2>"$work/stderr" || status=$?
  [[ $status == 2 && $(cat "$work/stdout") == "5 mirrored, 1 failed, 0 skipped" ]] ||
    die "missing first image: status $status, $(cat "$work/stdout" "$work/stderr")"
}
run_one "$work/private/missing-local"
run_one "$work/private/missing-host" --hosts "$work/host-only" --transfer
diff -r -x vantor16bit-batch.joblog -x vantor16bit-batch.results "$work/private/missing-local" "$work/private/missing-host" >&2 ||
  die "a missing image on the host differs from one machine"

# lost_line REASON-PATTERN: the one line of the lost host (and nothing else but failures), which
# gives a reason; sets given to the images it says went back.
lost_line() {
  local line
  line=$(grep -v -e '^vantor16bit-batch: failed: ' -e '^--- ' -e "/broken 'one'.pgm: " -e '^At line' \
    -e '^No traceback' -e '^Runtime error' "$work/stderr" || true)
  [[ $line =~ ^"vantor16bit-batch: host nshost was lost with "([1-9][0-9]*)" images in hand ("($1)"); they went back to the queue"$ ]] ||
    die "not one line for the lost host, with a reason: $(cat "$work/stderr")"
  given=${BASH_REMATCH[1]}
}

# lose_host HOSTS: the batch of all images into $out over HOSTS with --transfer, the host
# taken away at the worst moment (its work done, its results not yet sent); sets status.
lose_host() {
  mkdir -p "$out"
  touch "$work/hook.armed"
  "$batch" -j 2 --hosts "$1" --transfer -o "$out" "${images[@]}" >"$work/stdout" \
    2>"$work/stderr" &
  local pid=$!
  for _ in $(seq 1 300); do [[ -e $work/hook.reached ]] && break; sleep 0.1; done
  [[ -e $work/hook.reached ]] || die "no job reached the host"
  stop_host
  status=0
  wait "$pid" || status=$?
  rm -f "$work/hook.armed" "$work/hook.reached"
}

# A host lost beside this machine, at the worst moment (its work done, its results not yet
# sent): what it held goes back, and this machine mirrors every image in the same batch.
out=$work/private/lost-beside
lose_host "$work/both"
[[ $status == 2 && $(cat "$work/stdout") == "60 mirrored, 1 failed, 0 skipped" ]] ||
  die "a host lost beside this machine: status $status, $(cat "$work/stdout" "$work/stderr")"
lost_line '[^)]+'
same_as_local "$out"
! grep -q $'\tnshost\t' "$out/vantor16bit-batch.results" || die "the lost host's images counted"
# Killed at once, the host's jobs left their scratch, for the next batch into this OUTDIR.
rm -rf "${host_tmp:?}"/*
start_host_sshd || die "the test host did not start again"

# The host lost at the worst moment with no other host: nothing it held counts, one line says
# so, and the rest is left to --resume.
out=$work/private/lost
lose_host "$work/host-only"
[[ $status == 2 ]] || die "status $status with a host lost, not 2: $(cat "$work/stderr")"
read -r counted _ _ _ _ _ rest < <(head -n 1 "$work/stdout")
present=$(find "$out" -name '*.pgm' | wc -l)
logs=$(find "$out" -name '*.log' | wc -l)
[[ $(head -n 1 "$work/stdout") == "$counted mirrored, $logs failed, 0 skipped, "* ]] ||
  die "summary with a host lost: $(cat "$work/stdout")"
((counted == present && counted < 60)) || die "$counted counted, $present mirrors present"
[[ $rest == *"$given not returned" ]] || die "not the images in hand as not returned: $(cat "$work/stdout")"
[[ $(tail -n 1 "$work/stdout") == "the same command with --resume finishes the "* ]] ||
  die "no word of --resume: $(cat "$work/stdout")"
lost_line '[^)]+'
[[ $(grep -c $'^not returned\tnshost\t' "$out/vantor16bit-batch.results") == "$given" ]] ||
  die "the record of outcomes: $(cat "$out/vantor16bit-batch.results")"
done_before=()
for image in "${images[@]}"; do
  name=${image##*/}
  [[ ! -e $out/${name%.pgm}.pgm ]] ||
    done_before+=("${name%.pgm}.pgm"$'\t'"$(stat -c %i:%Y "$out/${name%.pgm}.pgm")")
done
# Killed at once, the host's job had no chance to clean up: the next batch there does.
[[ -n $(find "$host_tmp" -mindepth 1 -print -quit) ]] || die "the lost host left no scratch"

start_host_sshd || die "the test host did not start again"
status=0
"$batch" -j 2 --hosts "$work/both" --transfer --resume -o "$out" "${images[@]}" \
  >"$work/stdout" 2>"$work/stderr" || status=$?
[[ $status == 2 ]] || die "status $status on resume: $(cat "$work/stderr")"
[[ $(cat "$work/stdout") == "$((60 - counted)) mirrored, 1 failed, $counted skipped" ]] ||
  die "summary on resume: $(cat "$work/stdout")"
for entry in "${done_before[@]}"; do
  name=${entry%%$'\t'*}
  [[ $name$'\t'$(stat -c %i:%Y "$out/$name") == "$entry" ]] || die "$name was mirrored again"
done
same_as_local "$out"
expect_host_clean "the resume after a lost host"

mkdir -p "$in/large" "$in/stop"
make_image "$in/large/1.pgm" 300 200 1
make_image "$in/stop/1.pgm" 600 400 1
for i in $(seq 2 200); do
  ln "$in/large/1.pgm" "$in/large/$i.pgm"
  ln "$in/stop/1.pgm" "$in/stop/$i.pgm"
done

# Ctrl-C while the host works: the batch, and the jobs on the host, stop and clean up. Images
# large enough that on a busy machine too the batch is still at work when the host's worker has
# started.
out=$work/private/stopped
mkdir -p "$out"
rm -f "$work/host-worker.log"
set -m
"$batch" --hosts "$work/both" --transfer -o "$out" "$in/stop/"*.pgm >"$work/stdout" \
  2>"$work/stderr" &
interrupt_when $! test -s "$work/host-worker.log"
set +m
[[ $status == 130 ]] || die "status $status after SIGINT, not 130: $(cat "$work/stdout" "$work/stderr")"
grep -q "^[0-9]* mirrored, 0 failed, 0 skipped, " "$work/stdout" || die "$(cat "$work/stdout")"
expect_no_scratch "$out"
expect_host_clean "SIGINT"
# shellcheck disable=SC2009 # the host's own processes, by namespace
! ip netns pids "$host_ns" | xargs -r ps -o args= -p | grep -v '^sshd: .*listener' ||
  die "processes left on the host"
# The host's link taken down mid-batch, with no reset: the host falls silent, is given up
# within the time the stream allows it (20 s), and --resume finishes once it is back.
out=$work/private/silent
mkdir -p "$out"
rm -f "$work/host-worker.log"
start=$SECONDS
"$batch" -j 2 --hosts "$work/host-only" --transfer -o "$out" "$in/large/"*.pgm >"$work/stdout" \
  2>"$work/stderr" &
pid=$!
for _ in $(seq 1 300); do [[ -s $work/host-worker.log ]] && break; sleep 0.1; done
[[ -s $work/host-worker.log ]] || die "no job reached the host"
ip link set "$veth" down
down=$SECONDS
status=0
wait "$pid" || status=$?
ended=$((SECONDS - down))
ip link set "$veth" up
((ended <= 40)) || die "the batch took $ended s to end after the link went down"
[[ $status == 2 ]] || die "status $status with the link down, not 2: $(cat "$work/stderr")"
read -r counted _ _ _ _ _ rest < <(head -n 1 "$work/stdout")
present=$(find "$out" -name '*.pgm' | wc -l)
((counted == present && counted < 200)) || die "link down: $counted counted, $present present"
lost_line 'silent for 20 s'
[[ $rest == *"not returned" || $rest == *"not run, $given not returned" ]] ||
  die "link down: $(cat "$work/stdout")"
# The host's side of the cut connection may linger until TCP gives up: start it afresh.
stop_host
start_host_sshd || die "the test host did not start again"
status=0
"$batch" -j 2 --hosts "$work/host-only" --transfer --resume -o "$out" "$in/large/"*.pgm \
  >"$work/stdout" 2>"$work/stderr" || status=$?
[[ $status == 0 && $(cat "$work/stdout") == "$((200 - counted)) mirrored, 0 failed, $counted skipped" ]] ||
  die "resume after the link came back: status $status, $(cat "$work/stdout" "$work/stderr")"
echo "link down: ended $ended s after, $counted of 200 counted, the rest resumed ($((SECONDS - start)) s)"

echo "a second host: same results as one machine; lost at the worst moment beside this machine"
echo "and alone, then resumed; silent, then resumed; stopped by SIGINT with nothing left on it"
