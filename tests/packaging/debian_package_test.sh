#!/usr/bin/env bash
# `make deb` in a scratch build directory gives a package that lintian accepts without an error,
# with the documentation where Debian wants it. Exits 77 where dpkg-deb or lintian is missing.
set -euo pipefail

usage() {
  echo "usage: debian_package_test.sh SOURCE_DIR"
}

die() {
  printf 'debian_package_test.sh: %s\n' "$*" >&2
  exit 1
}

if [[ "${1:-}" == --help ]]; then usage; exit 0; fi
if (($# != 1)); then usage >&2; exit 64; fi
for tool in dpkg-deb lintian cpack make; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
source_dir="$1"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/debian_package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

make -C "$source_dir" deb DEB_DIR="$scratch/build" JOBS="${JOBS:-2}" >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log"; die "make deb failed"; }
packages=("$scratch"/build/*.deb)
[[ -f "${packages[0]}" ]] || die "make deb made no package"
package="${packages[0]}"

contents="$(dpkg-deb -c "$package")"
missing=0
for file in ./usr/bin/vantor16bit ./usr/bin/vantor16bit-batch \
            ./usr/libexec/vantor16bit/vantor16bit-batch-worker \
            ./usr/share/man/man1/vantor16bit.1.gz ./usr/share/man/man1/vantor16bit-batch.1.gz \
            ./usr/share/doc/vantor16bit/copyright ./usr/share/doc/vantor16bit/changelog.gz; do
  grep -q " $file\$" <<<"$contents" || { echo "not in the package: $file"; missing=1; }
done
((missing == 0)) || die "the package lacks files"

# lintian says so when it runs as root; that line is not about the package.
status=0
report="$(lintian --fail-on error "$package" 2>&1)" || status=$?
grep -v 'running with root privileges is not recommended' <<<"$report" || true
((status == 0)) || die "lintian found errors"
