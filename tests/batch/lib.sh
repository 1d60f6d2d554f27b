# Shared helpers of the batch tests: arguments, a scratch directory, generated images, the
# reference run of the tool, checks, and a private sshd on the loopback address.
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
sshd_pid=""
cleanup() {
  if [[ -n $sshd_pid ]]; then kill "$sshd_pid" 2>/dev/null || true; wait "$sshd_pid" || true; fi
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

# start_sshd: a private sshd on 127.0.0.1 with a host key and a client key made here; the
# host alias "batchhost" reaches it through PARALLEL_SSH with the build on its PATH, the alias
# "barehost" (a second port) without it. Skips when sshd cannot start.
start_sshd() {
  local dir=$work/ssh port sshd
  sshd=$(command -v sshd || echo /usr/sbin/sshd)
  [[ -x $sshd ]] || skip "no sshd (Debian package openssh-server)"
  mkdir -m 700 "$dir"
  # The host's logins get a home of their own: the login scripts of whoever runs the tests
  # (a version manager that rebuilds its shims at each login, say) may print to standard error
  # when two logins meet, and would read as the batch's own output.
  host_home=$work/host-home
  mkdir -m 700 "$host_home"
  ssh-keygen -q -t ed25519 -N '' -C batch-test-host -f "$dir/host_key"
  ssh-keygen -q -t ed25519 -N '' -C batch-test-client -f "$dir/client_key"
  cp "$dir/client_key.pub" "$dir/authorized_keys"
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 40000))
    cat >"$dir/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port $port
HostKey $dir/host_key
AuthorizedKeysFile $dir/authorized_keys
PidFile none
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
Port $((port + 1))
SetEnv HOME=$host_home PATH=$build:/usr/local/bin:/usr/bin:/bin
Match LocalPort $((port + 1))
  SetEnv HOME=$host_home PATH=/usr/bin:/bin
CONF
    # sshd wants its privilege separation directory; when the system has none, a private
    # mount namespace lends it one without touching the system's /run.
    if [[ -d /run/sshd || $(id -u) != 0 ]]; then
      "$sshd" -D -e -f "$dir/sshd_config" 2>"$dir/sshd.log" &
    else
      # shellcheck disable=SC2016 # expanded by the inner shell
      unshare -m --propagation private sh -c \
        'mount -t tmpfs tmpfs /run && mkdir /run/sshd && exec "$0" -D -e -f "$1"' \
        "$sshd" "$dir/sshd_config" 2>"$dir/sshd.log" &
    fi
    sshd_pid=$!
    cat >"$dir/ssh_config" <<CONF
Host batchhost
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $dir/client_key
  IdentitiesOnly yes
  BatchMode yes
  HostKeyAlias batchhost
  StrictHostKeyChecking yes
  UserKnownHostsFile $dir/known_hosts
Host barehost
  HostName 127.0.0.1
  Port $((port + 1))
  User $(id -un)
  IdentityFile $dir/client_key
  IdentitiesOnly yes
  BatchMode yes
  HostKeyAlias batchhost
  StrictHostKeyChecking yes
  UserKnownHostsFile $dir/known_hosts
CONF
    echo "batchhost $(cat "$dir/host_key.pub")" >"$dir/known_hosts"
    export PARALLEL_SSH="ssh -F $dir/ssh_config"
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      if ssh -F "$dir/ssh_config" batchhost true 2>/dev/null; then return 0; fi
      kill -0 "$sshd_pid" 2>/dev/null || break
      sleep 0.2
    done
    kill "$sshd_pid" 2>/dev/null || true
    wait "$sshd_pid" || true
    sshd_pid=""
  done
  skip "sshd could not be started: $(tail -n 3 "$dir/sshd.log")"
}
