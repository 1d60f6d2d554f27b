#!/usr/bin/env bash
# shellcheck disable=SC2016 # the scripts run in the root are single-quoted: they expand there
# Checks the first hour of a newcomer for real: makes a minimal Debian 12 root with debootstrap,
# clones the repository into it, runs there the two Quick-start commands exactly as README.md
# writes them, builds the Debian package there and installs and removes it, and reports each
# step's status and time. Takes many minutes, so it is not part of the test command. Run as root.
set -euo pipefail

usage() {
  cat <<'USAGE'
usage: tools/fresh_root_check.sh [--keep] [--mirror URL] [REPOSITORY]
  REPOSITORY   what to clone (a path or URL); default: the checkout this script lives in.
               The committed HEAD is cloned: uncommitted changes are not checked.
  --keep       keep the root and the step logs for inspection (their place is printed)
  --mirror URL the Debian mirror for debootstrap (default http://deb.debian.org/debian)
Steps: debootstrap --variant=minbase bookworm; clone; the first Quick-start command; make deb,
apt-get install ./<package>.deb, a run of the installed tool, apt-get remove; the second
Quick-start command. Runs as root; needs debootstrap and git.
USAGE
}

die() {
  printf 'fresh_root_check.sh: %s\n' "$*" >&2
  exit 1
}

# Processes still running in the root (a service a package started) would hold its mounts.
stop_processes_in_root() {
  local entry pid
  for entry in /proc/[0-9]*; do
    pid="${entry#/proc/}"
    if [[ "$(readlink "$entry/root" 2>/dev/null)" == "$root" ]]; then
      kill "$pid" 2>/dev/null || true
    fi
  done
}

cleanup() {
  local status=$? i
  stop_processes_in_root
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" || umount --lazy "${mounted[i]}" || true
  done
  # What the tests mounted in the root themselves, deepest first: iproute2 binds /run/netns
  # there when the batch tests try a network namespace.
  local point
  while read -r point; do
    umount "$point" || umount --lazy "$point" || true
  done < <(awk -v under="$work/" 'index($2, under) == 1 { print $2 }' /proc/self/mounts | sort -r)
  # Never remove while anything is still mounted below the root: that would reach into the host.
  if grep -q " $work/" /proc/self/mounts; then
    printf 'fresh_root_check.sh: mounts remain below %s; left in place\n' "$work" >&2
  elif ((keep)); then
    printf 'fresh-root: root and logs kept in %s\n' "$work"
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}

mount_from_host() {
  mkdir -p "$root$1"
  mount --bind "$1" "$root$1"
  mounted+=("$root$1")
}

# Runs one step, its output into a log; prints its status and time and the log's last lines.
failures=0
step() {
  local name="$1" shown="$2" log
  shift 2
  log="$logs/$(printf '%02d' "$((${#step_logs[@]} + 1))").log"
  step_logs+=("$log")
  local start status
  start="$(date +%s)"
  if "$@" >"$log" 2>&1; then status=0; else status=$?; fi
  printf 'fresh-root: %s: status %d, %d s\n' "$name" "$status" "$(($(date +%s) - start))"
  tail -n "$shown" "$log" | sed 's/^/    /'
  ((status == 0)) || failures=$((failures + 1))
  return "$status"
}
step_logs=()

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/vantor16bit && $1"
}

# The whole run is one function, read in full before it starts: the script lives in the
# repository it checks, and a checkout may change it while a run is under way.
main() {
  keep=0
  mirror=http://deb.debian.org/debian
  repository=""
  while (($#)); do
    case "$1" in
      --help) usage; exit 0 ;;
      --keep) keep=1 ;;
      --mirror) (($# >= 2)) || { usage >&2; exit 64; }; mirror="$2"; shift ;;
      -*) usage >&2; exit 64 ;;
      *) [[ -z "$repository" ]] || { usage >&2; exit 64; }; repository="$1" ;;
    esac
    shift
  done
  if [[ -z "$repository" ]]; then
    repository="$(git -C "$(dirname "$0")" rev-parse --show-toplevel)"
  fi

  ((EUID == 0)) || die "debootstrap and chroot need root"
  for program in debootstrap git chroot mount umount; do
    command -v "$program" >/dev/null || die "$program is missing (apt-get install debootstrap git)"
  done

  work="$(mktemp -d /var/tmp/vantor-fresh-root.XXXXXX)"
  root="$work/root"
  logs="$work/logs"
  mkdir -p "$logs"
  mounted=()
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  step "debootstrap --variant=minbase bookworm" 1 \
    debootstrap --variant=minbase bookworm "$root" "$mirror" || exit 1

  step "git clone $repository" 0 git clone --quiet "$repository" "$root/root/vantor16bit" || exit 1
  printf 'fresh-root: cloned commit %s\n' \
    "$(git -C "$root/root/vantor16bit" log -1 --format='%h (%s)' | cut -c 1-100)"

  # A package's maintainer scripts must not start services inside the root (the ssh server).
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod +x "$root/usr/sbin/policy-rc.d"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  for path in /proc /sys /dev /dev/pts /dev/shm; do
    mount_from_host "$path"
  done

  # The Quick-start commands are the indented lines of README.md's Quick start section.
  commands=()
  while IFS= read -r line; do
    commands+=("${line#    }")
  done < <(awk '/^## /{section = /^## Quick start/} section && /^    [^ ]/' \
    "$root/root/vantor16bit/README.md")
  ((${#commands[@]} == 2)) || die "README.md's Quick start shows ${#commands[@]} commands, not 2"
  printf 'fresh-root: Quick start: %s, then %s\n' "${commands[0]}" "${commands[1]}"

  step "[1/2] ${commands[0]}" 11 in_root "${commands[0]}" || true

  step "make deb" 1 in_root 'make deb' || true
  step "apt-get install ./build/deb/vantor16bit_*_amd64.deb" 5 in_root '
    before="$(dpkg-query -W -f="\${Status}" parallel 2>/dev/null || true)" &&
    apt-get install -y -q ./build/deb/vantor16bit_*_amd64.deb &&
    echo "parallel before the install: ${before:-not installed}" &&
    dpkg-query -W -f="installed: \${Package} \${Version}, depends: \${Depends}, recommends: \${Recommends}\n" vantor16bit &&
    printf "files: %s\n" "$(dpkg -L vantor16bit | grep -E "/(bin|man1|vantor16bit)/[^/]+$" | tr "\n" " ")" &&
    dpkg-query -W -f="now installed: \${Package} \${Version}\n" parallel openssh-client' || true
  step "the installed tool on the example" 2 in_root '
    scratch="$(mktemp -d)" && cp examples/vantor.par examples/terrain.pgm "$scratch" &&
    cd "$scratch" && vantor16bit && cmp -s terrain-mirrored.pgm /root/vantor16bit/build/demo/terrain-mirrored.pgm &&
    echo "same bytes as the demo output"; status=$?; rm -rf "$scratch"; exit "$status"' || true
  step "apt-get remove vantor16bit" 1 in_root '
    apt-get remove -y -q vantor16bit >/dev/null &&
    ! command -v vantor16bit && ! test -e /usr/share/man/man1/vantor16bit.1.gz &&
    ! dpkg-query -W -f="\${Status}" vantor16bit | grep -q " installed" &&
    echo "removed: no program, no manual page, package not installed"' || true

  step "[2/2] ${commands[1]}" 4 in_root "${commands[1]}" || true

  if ((failures)); then
    printf 'fresh-root: %d step(s) failed\n' "$failures"
    exit 1
  fi
  printf 'fresh-root: all steps passed\n'
}

main "$@"
