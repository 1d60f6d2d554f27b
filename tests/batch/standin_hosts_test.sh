#!/usr/bin/env bash
# The batch over hosts without a real one: ssh_standin.sh, given as PARALLEL_SSH, runs the
# host's side here. A host beside this machine, on shared files and with --transfer, gives
# every image the tool's own mirror or log; the shared connection to a host prefers AES-GCM
# only where nothing chose the ciphers and this processor has AES instructions; a host that
# cannot be reached is named, nothing runs, and a new OUTDIR is not left behind.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

# The stand-in from a path without blanks: PARALLEL_SSH is split at blanks.
cp "$(dirname "$0")/ssh_standin.sh" "$work/ssh"
export PARALLEL_SSH="$work/ssh"
export SSH_STANDIN_LOG=$work/ssh.log

mkdir -p "$work/in" "$work/out"
images=()
for i in $(seq 1 12); do
  make_image "$work/in/scene $i.pgm" $((2 + i % 9)) $((1 + i % 7)) "$i"
  images+=("$work/in/scene $i.pgm")
done
printf 'P2\nbad\n' >"$work/in/broken.pgm"
images+=("$work/in/broken.pgm")
printf '2/fakehost\n' >"$work/host"
printf ':\n2/fakehost\n' >"$work/both"

# run_over_hosts HOSTS OUTDIR OPTION...: the batch over the hosts of the file HOSTS; every image
# is the tool's own.
run_over_hosts() {
  local hosts=$1 outdir=$2 status=0 image name
  shift 2
  : >"$SSH_STANDIN_LOG"
  "$batch" -j 2 --hosts "$hosts" "$@" -o "$outdir" "${images[@]}" >"$work/stdout" \
    2>"$work/stderr" || status=$?
  [[ $status == 2 ]] || die "status $status over hosts $*: $(cat "$work/stderr")"
  [[ $(cat "$work/stdout") == "12 mirrored, 1 failed, 0 skipped" ]] ||
    die "over hosts $*: $(cat "$work/stdout" "$work/stderr")"
  for image in "${images[@]:0:12}"; do
    name=${image##*/}
    expect_mirror "$image" "$outdir/$name"
  done
  expect_log "$work/in/broken.pgm" "$outdir/broken.log"
  expect_no_scratch "$outdir"
}

# host_worked: the stand-in host ran jobs in the last batch.
host_worked() {
  grep -q -- "-o ControlMaster=no .* fakehost " "$SSH_STANDIN_LOG" || die "no job ran on the host"
}

# The ciphers the shared connections of the last batch were given, if any.
master_ciphers() { sed -n 's/.*-o \(Ciphers=[^ ]*\) -o ControlMaster=yes .*/\1/p' "$SSH_STANDIN_LOG" | sort -u; }

run_over_hosts "$work/host" "$work/out/shared"
host_worked
[[ -z $(master_ciphers) ]] || die "a cipher chosen on shared files: $(master_ciphers)"
run_over_hosts "$work/both" "$work/out/shared-both"
run_over_hosts "$work/host" "$work/out/transfer" --transfer
host_worked
run_over_hosts "$work/both" "$work/out/transfer-both" --transfer

# The cipher on the shared connection with --transfer: the preferred one first where the choice
# is open. On shared files ssh's own order stands.
if grep -qw aes /proc/cpuinfo; then
  open_choice=Ciphers=aes128-gcm@openssh.com,chacha20-poly1305@openssh.com,aes128-ctr,aes192-ctr,aes256-ctr,aes256-gcm@openssh.com
else
  open_choice=""
fi
[[ $(master_ciphers) == "$open_choice" ]] || die "ciphers with the choice open: $(master_ciphers)"
printf 'Host fakehost\n  Ciphers aes256-ctr\n' >"$work/config"
for ssh in "$work/ssh -F $work/config" "$work/ssh -c aes256-ctr" "$work/ssh -oCiphers=aes256-ctr"; do
  : >"$SSH_STANDIN_LOG"
  PARALLEL_SSH=$ssh "$batch" --hosts "$work/host" --transfer -o "$work/out/chosen" "${images[0]}" \
    >/dev/null
  grep -q -- '-o ControlMaster=yes' "$SSH_STANDIN_LOG" || die "no shared connection ($ssh)"
  [[ -z $(master_ciphers) ]] || die "a cipher over the user's choice ($ssh): $(master_ciphers)"
done

# A host that cannot be reached: named, nothing run, and the OUTDIR made for the batch removed.
status=0
SSH_STANDIN_DOWN=fakehost "$batch" --hosts "$work/both" -o "$work/new/out" "${images[@]}" \
  >"$work/stdout" 2>"$work/stderr" || status=$?
[[ $status == 69 ]] || die "status $status with a host down, not 69: $(cat "$work/stderr")"
grep -qF "cannot reach host fakehost: ssh: connect to host fakehost port 22: Connection refused" \
  "$work/stderr" || die "the host down is not named: $(cat "$work/stderr")"
[[ ! -e $work/new ]] || die "a refused batch left the OUTDIR it made"
echo "a stand-in host: every image the tool's own, on shared files and with --transfer; the"
echo "cipher preferred only where the choice is open; a host down refuses the batch cleanly"
