#!/usr/bin/env bash
# Two hosts for real: this machine (":") and a private sshd on the loopback address. A batch
# over both, once sharing the file system and once with --transfer, gives the same mirrors and
# logs as the single-machine run, and leaves no scratch here or in the host's work dirs. A host
# without vantor16bit is named before anything runs.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

start_sshd
in=$work/"in put"
mkdir "$in" "$work/local" "$work/shared" "$work/transfer" "$work/bare"
images=()
for i in $(seq 1 60); do
  make_image "$in/scene $i.pgm" $((2 + i % 9)) $((1 + i % 7)) "$i"
  images+=("$in/scene $i.pgm")
done
printf 'P2\nbad\n' >"$in/broken 'one'.pgm"
images+=("$in/broken 'one'.pgm")
printf '1/:\n# the test sshd\n2/batchhost\n' >"$work/hosts"
printf ':\nbarehost\n' >"$work/bare-hosts"
parallel_tmp=$HOME/.parallel/tmp
before=$(find "$parallel_tmp" -mindepth 1 -maxdepth 1 -name '*-*-*' 2>/dev/null | sort || true)

# run_batch OUTDIR OPTION...: the batch of all images; one image fails.
run_batch() {
  local outdir=$1 status=0
  shift
  "$batch" -j 2 "$@" -o "$outdir" "${images[@]}" >"$work/stdout" 2>"$work/stderr" || status=$?
  [[ $status == 2 ]] || die "status $status in $outdir: $(cat "$work/stderr")"
  [[ $(cat "$work/stdout") == "60 mirrored, 1 failed, 0 skipped" ]] || die "$(cat "$work/stdout")"
  ! grep -v -e '^vantor16bit-batch: failed: ' -e '^--- ' -e "^$in/broken" -e '^At line' \
    -e '^No traceback' -e '^Runtime error' "$work/stderr" || die "chatter on standard error"
  expect_no_scratch "$outdir"
}

run_batch "$work/local"
run_batch "$work/shared" --hosts "$work/hosts"
cut -f 2 "$work/shared/vantor16bit-batch.joblog" | grep -qx batchhost ||
  die "no job ran on the ssh host"
run_batch "$work/transfer" --hosts "$work/hosts" --transfer
cut -f 2 "$work/transfer/vantor16bit-batch.joblog" | grep -qx batchhost ||
  die "no job ran on the ssh host with --transfer"
for outdir in shared transfer; do
  diff -r -x vantor16bit-batch.joblog "$work/local" "$work/$outdir" >&2 ||
    die "$outdir differs from the single-machine run"
done
for image in "${images[@]:0:60}"; do
  name=${image##*/}
  expect_mirror "$image" "$work/transfer/${name%.pgm}.pgm"
done
expect_log "$in/broken 'one'.pgm" "$work/transfer/broken 'one'.log"
after=$(find "$parallel_tmp" -mindepth 1 -maxdepth 1 -name '*-*-*' 2>/dev/null | sort || true)
[[ $before == "$after" ]] || die "work dirs left in $parallel_tmp"
[[ -z $(find "$host_home/.parallel/tmp" -mindepth 1 -maxdepth 1 -name '*-*-*' 2>/dev/null) ]] ||
  die "work dirs left in the ssh host's home"

status=0
"$batch" -j 2 --hosts "$work/bare-hosts" -o "$work/bare" "${images[@]}" >"$work/stdout" \
  2>"$work/stderr" || status=$?
[[ $status == 69 ]] || die "status $status for a host without the tool, not 69"
grep -q "host barehost has no vantor16bit on its PATH" "$work/stderr" ||
  die "host without the tool not named: $(cat "$work/stderr")"
[[ -z $(find "$work/bare" -mindepth 1 -print -quit) ]] || die "files made for a bad host"
echo "two hosts, shared and with --transfer: same results as one machine"
