#!/usr/bin/env bash
# README's "Build and install" commands, exactly as README writes them between its
# install-recipe markers, run in a scratch copy of the source tree with DESTDIR pointing into a
# scratch directory: both programs, the batch worker and both manual pages must land under the
# prefix the recipe names.
set -euo pipefail

usage() {
  echo "usage: install_recipe_test.sh SOURCE_DIR"
}

die() {
  printf 'install_recipe_test.sh: %s\n' "$*" >&2
  exit 1
}

if [[ "${1:-}" == --help ]]; then usage; exit 0; fi
if (($# != 1)); then usage >&2; exit 64; fi
source_dir="$1"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/install_recipe.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# The commands: the indented lines of the code block between the markers.
recipe="$(sed -n '/<!-- install-recipe -->/,/<!-- \/install-recipe -->/p' "$source_dir/README.md" |
  sed -n 's/^    //p')"
[[ -n "$recipe" ]] || die "README.md has no commands between its install-recipe markers"
prefix="$(sed -n 's/.*--prefix \([^ ]*\).*/\1/p' <<<"$recipe")"
[[ -n "$prefix" ]] || die "the install recipe names no --prefix"
printf 'README install recipe:\n%s\n' "$recipe"

mkdir "$scratch/src"
tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$scratch/src" -xf -
(cd "$scratch/src" && DESTDIR="$scratch/root" bash -euo pipefail -c "$recipe") ||
  die "the install recipe failed"

root="$scratch/root$prefix"
missing=0
for file in bin/vantor16bit bin/vantor16bit-batch libexec/vantor16bit/vantor16bit-batch-worker \
            share/man/man1/vantor16bit.1 share/man/man1/vantor16bit-batch.1; do
  if [[ ! -s "$root/$file" ]]; then
    printf 'missing after the install recipe: %s\n' "$prefix/$file"
    missing=1
  fi
done
for program in bin/vantor16bit bin/vantor16bit-batch libexec/vantor16bit/vantor16bit-batch-worker; do
  [[ ! -e "$root/$program" || -x "$root/$program" ]] || { echo "not executable: $program"; missing=1; }
done
# The front end carries the version the build wrote into it.
if [[ -x "$root/bin/vantor16bit-batch" ]]; then
  version="$("$root/bin/vantor16bit-batch" --version)"
  [[ "$version" =~ ^vantor16bit-batch\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
    { echo "the installed vantor16bit-batch --version prints: $version"; missing=1; }
fi
exit "$missing"
