# Shared helpers of the batch tests: arguments, a scratch directory, generated images, the
# reference run of the tool, checks, and a second host in namespaces of its own.
# Sourced by each test; a test exits 77 to be counted as skipped.
# shellcheck shell=bash

skip_status=77

usage() {
  echo "usage: $0 BUILD_DIR" >&2
  echo "  BUILD_DIR holds vantor16bit, vantor16bit-batch and vantor16bit-batch-worker" >&2
}

die() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIP: $*"
  exit "$skip_status"
}

case ${1-} in
  -h | --help) usage; exit 0 ;;
  "") usage; exit 64 ;;
esac
build=$(cd "$1" && pwd)
tool=$build/vantor16bit
batch=$build/vantor16bit-batch
[[ -x $tool && -x $batch ]] || die "no vantor16bit or vantor16bit-batch in $build"
export PATH="$build:$PATH"

work=$(mktemp -d)
host_ns=""
veth=""
cleanup() {
  if [[ -n $host_ns ]]; then
    stop_host
    ip netns del "$host_ns" 2>/dev/null || true
  fi
  if [[ -n $veth ]]; then ip link del "$veth" 2>/dev/null || true; fi
  if [[ -n ${mounted-} ]]; then umount "$mounted" || true; fi
  rm -rf -- "$work"
}
trap cleanup EXIT

# make_image FILE COLUMNS ROWS SEED: a small P2 graymap with metadata and varied samples.
make_image() {
  awk -v c="$2" -v r="$3" -v s="$4" 'BEGIN {
    print "P2"; print "# pixsiz 30.0"; print "# lat0 46.5"; print "# lon0 8.12"
    print "# date 10 42 7 14 6 2021"; print c, r; print 65535
    for (y = 0; y < r; y++) { line = ""
      for (x = 0; x < c; x++) line = line " " ((x * 131 + y * 17 + s * 7919) % 65536)
      print line } }' >"$1"
}

# reference IMAGE: the tool's own mirror, report and exit status of IMAGE, as one run in a
# directory. Sets ref_dir and ref_status; the mirror is ref_dir/out.pgm, the report
# ref_dir/report.
reference() {
  ref_dir=$(mktemp -d "$work/ref.XXXXXX")
  ln -s "$(realpath "$1")" "$ref_dir/in.pgm"
  printf 'in\nout\n' >"$ref_dir/vantor.par"
  ref_status=0
  (cd "$ref_dir" && "$tool" >/dev/null 2>report) || ref_status=$?
}

# expect_mirror IMAGE OUTPUT: the tool mirrors IMAGE, and OUTPUT is its mirror byte for byte,
# with no log.
expect_mirror() {
  reference "$1"
  [[ $ref_status == 0 ]] || die "$2 made of $1, which the tool fails with status $ref_status"
  cmp -s "$ref_dir/out.pgm" "$2" || die "$2 is not the mirror of $1"
  [[ ! -e ${2%.pgm}.log ]] || die "${2%.pgm}.log remains beside a mirror"
}

# expect_log IMAGE LOG: LOG names IMAGE and the tool's exit status, and holds its exact report.
expect_log() {
  reference "$1"
  [[ -f $2 ]] || die "no log $2 for $1"
  [[ $(head -n 1 "$2") == "$1: vantor16bit exit status $ref_status" ]] ||
    die "$2 does not name $1 and status $ref_status: $(head -n 1 "$2")"
  cmp -s <(tail -n +2 "$2") "$ref_dir/report" || die "$2 does not hold the tool's report"
}

# expect_no_scratch DIR: no scratch directory of the batch is left in DIR.
expect_no_scratch() {
  local left
  left=$(find "$1" -maxdepth 1 -name '.vantor16bit-batch.*' -print -quit)
  [[ -z $left ]] || die "scratch left: $left"
}

# interrupt_when PID TEST...: once TEST... succeeds while the batch PID runs, sends it SIGINT
# as a terminal's Ctrl-C would and waits for it; sets status to its exit status.
# shellcheck disable=SC2034 # status is read by the test
interrupt_when() {
  local pid=$1
  shift
  until "$@"; do
    kill -0 "$pid" 2>/dev/null || die "the batch ended before it could be interrupted"
    sleep 0.05
  done
  kill -INT "$pid"
  status=0
  wait "$pid" || status=$?
}

# start_host: a second host that shares no files with the batch: an sshd in a network
# namespace of its own, reached over a veth pair, and in a mount namespace where
# $work/private (the test's input and output folders) is an empty folder. It has its own host
# key, the batch's ssh checks it (StrictHostKeyChecking yes), and its logins get a home, a
# TMPDIR ($host_tmp) and a PATH of their own: $host_prefix/bin holds vantor16bit and
# $host_prefix/libexec/vantor16bit the worker, as a prefix install lays them out, and
# $host_hooks comes first. The alias "nshost" reaches it; "bare" is the same host with a PATH
# of the tool and a few basic commands only (no tar, no rsync), "notool" one without
# vantor16bit, "notmp" one whose TMPDIR does not exist. PARALLEL_SSH names the client
# configuration.
# Skips where namespaces, veth or sshd are not to be had.
start_host() {
  local sshd suffix=$$ try
  sshd=$(command -v sshd || echo /usr/sbin/sshd)
  [[ -x $sshd ]] || skip "no sshd (Debian package openssh-server)"
  [[ $(id -u) == 0 ]] || skip "a network namespace for the test host needs root"
  command -v ip >/dev/null || skip "no ip (Debian package iproute2)"
  host_ns=vbt$suffix
  veth=vbt${suffix}a
  ip netns add "$host_ns" 2>/dev/null || skip "cannot make a network namespace here"
  # Entering it remounts / as a slave, which a chroot whose / is no mount point refuses.
  ip netns exec "$host_ns" true 2>/dev/null ||
    skip "cannot enter a network namespace here (is / a mount point?)"
  if ! ip link add "$veth" type veth peer name "vbt${suffix}b" 2>/dev/null; then
    skip "cannot make a veth pair here"
  fi
  # Addresses of the test's own, in a /30 no interface here uses.
  for try in 1 2 3 4 5 6 7 8; do
    host_net=10.$((100 + RANDOM % 100)).$((RANDOM % 250)).$((4 * (RANDOM % 60)))
    ip -4 addr | grep -q "inet ${host_net%.*}\." || break
  done
  ip link set "vbt${suffix}b" netns "$host_ns"
  ip addr add "${host_net%.*}.$((${host_net##*.} + 1))/30" dev "$veth"
  ip link set "$veth" up
  ip -n "$host_ns" addr add "${host_net%.*}.$((${host_net##*.} + 2))/30" dev "vbt${suffix}b"
  ip -n "$host_ns" link set "vbt${suffix}b" up
  ip -n "$host_ns" link set lo up
  host_address=${host_net%.*}.$((${host_net##*.} + 2))

  local dir=$work/ssh
  mkdir -m 700 "$dir"
  mkdir -p "$work/private" "$work/host-home" "$work/host-tmp" "$work/bare-bin" \
    "$work/host-hooks" "$work/host-prefix/bin" "$work/host-prefix/libexec/vantor16bit"
  host_tmp=$work/host-tmp
  host_hooks=$work/host-hooks
  host_prefix=$work/host-prefix
  cp "$tool" "$host_prefix/bin/"
  cp "$build/vantor16bit-batch-worker" "$host_prefix/libexec/vantor16bit/"
  for try in sh rm readlink sed nproc getconf mktemp; do ln -s "$(command -v "$try")" "$work/bare-bin/"; done
  ssh-keygen -q -t ed25519 -N '' -C batch-test-host -f "$dir/host_key"
  ssh-keygen -q -t ed25519 -N '' -C batch-test-client -f "$dir/client_key"
  cp "$dir/client_key.pub" "$dir/authorized_keys"
  local env="HOME=$work/host-home TMPDIR=$host_tmp"
  cat >"$dir/sshd_config" <<CONF
ListenAddress $host_address
Port 22
Port 2201
Port 2202
Port 2203
HostKey $dir/host_key
AuthorizedKeysFile $dir/authorized_keys
PidFile none
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
MaxSessions 64
MaxStartups 64
SetEnv $env PATH=$host_hooks:$host_prefix/bin:/usr/local/bin:/usr/bin:/bin
Match LocalPort 2201
  SetEnv $env PATH=$host_prefix/bin:$work/bare-bin
Match LocalPort 2202
  SetEnv $env PATH=/usr/bin:/bin
Match LocalPort 2203
  SetEnv HOME=$work/host-home TMPDIR=$work/no-such-folder PATH=$host_prefix/bin:/usr/bin:/bin
CONF
  local alias port
  : >"$dir/ssh_config"
  for alias in nshost:22 bare:2201 notool:2202 notmp:2203; do
    port=${alias#*:}
    cat >>"$dir/ssh_config" <<CONF
Host ${alias%:*}
  HostName $host_address
  Port $port
  User $(id -un)
  IdentityFile $dir/client_key
  IdentitiesOnly yes
  BatchMode yes
  HostKeyAlias batch-test-host
  StrictHostKeyChecking yes
  UserKnownHostsFile $dir/known_hosts
CONF
  done
  echo "batch-test-host $(cat "$dir/host_key.pub")" >"$dir/known_hosts"
  export PARALLEL_SSH="ssh -F $dir/ssh_config"
  start_host_sshd || skip "the test host's sshd did not start: $(tail -n 3 "$dir/sshd.log")"
}

# start_host_sshd: (re)starts the test host's sshd; fails when it does not answer.
start_host_sshd() {
  # shellcheck disable=SC2016 # expanded by the inner shell
  ip netns exec "$host_ns" unshare -m --propagation private sh -c \
    'mount -t tmpfs tmpfs "$1" && mount -t tmpfs tmpfs /run && mkdir /run/sshd &&
     exec "$2" -D -e -f "$3"' sh "$work/private" "$(command -v sshd || echo /usr/sbin/sshd)" \
    "$work/ssh/sshd_config" 2>>"$work/ssh/sshd.log" &
  disown $!
  for _ in $(seq 1 50); do
    if ssh -F "$work/ssh/ssh_config" nshost true 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  return 1
}

# stop_host: ends every process of the test host at once, as a machine lost would. A process
# forked while the list was read escapes a single round, so the rounds go on until none is left.
stop_host() {
  local pids
  for _ in $(seq 1 50); do
    pids=$(ip netns pids "$host_ns" 2>/dev/null || true)
    [[ -n $pids ]] || return 0
    # shellcheck disable=SC2086 # one pid a word
    kill -KILL $pids 2>/dev/null || true
    sleep 0.1
  done
}
