#!/usr/bin/env bash
# The conversions the documentation and the tool's own reports give for other Netpbm images, run
# exactly as written. README's recipe (between its conversion-recipe markers, and the same lines
# in the manual page's EXAMPLES) turns images of every form that carry the pixsiz, lat0, lon0
# and date lines into graymaps that the tool mirrors with all four kept; the command line of
# each statement-67 report runs as shown and gives a graymap the tool mirrors.
set -euo pipefail

usage() {
  echo "usage: conversion_recipe_test.sh SOURCE_DIR TOOL    (exits 77 when netpbm is missing)"
}

die() {
  printf 'conversion_recipe_test.sh: %s\n' "$*" >&2
  exit 1
}

if [[ "${1:-}" == --help ]]; then usage; exit 0; fi
if (($# != 2)); then usage >&2; exit 64; fi
source_dir="$1"
tool="$(realpath "$2")"
for program in pamtopnm ppmtopgm pgmtopgm pnmtoplainpnm; do
  if ! command -v "$program" >/dev/null; then
    echo "skipped: $program is not installed (Debian package netpbm)"
    exit 77
  fi
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/conversion_recipe.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# The recipe: the indented lines of the code block between the markers.
recipe="$(sed -n '/<!-- conversion-recipe -->/,/<!-- \/conversion-recipe -->/p' \
  "$source_dir/README.md" | sed -n 's/^    //p')"
[[ -n "$recipe" ]] || die "README.md has no commands between its conversion-recipe markers"
printf 'README conversion recipe:\n%s\n' "$recipe"

failed=0
form_failed=0
fail() {
  printf 'FAIL %s\n' "$*"
  failed=1
  form_failed=1
}

# The manual page shows the same lines, as it renders.
if command -v groff >/dev/null; then
  page="$(GROFF_NO_SGR=1 groff -man -Tascii -P-cbou "$source_dir/doc/vantor16bit.1" 2>/dev/null |
    sed 's/^ *//')"
  while IFS= read -r line; do
    grep -qxF -- "${line#"${line%%[! ]*}"}" <<<"$page" || fail "manual page lacks the line: $line"
  done <<<"$recipe"
fi

keys=$'# pixsiz 0.25\n# lat0 46.5432\n# lon0 -7.25\n# date 1 2 3 4 5 2004\n'
# The four lines of the mirror that carry them, as its fixed fields write them.
kept=$'# date  1  2  3  4  5 2004\n# pixsiz    0.250\n# lat0   46.543\n# lon0   -7.250'

# One image of each form, the four lines after its magic, written as scene01.pgm in $1.
write_image() {
  local form=$1 image=$2/scene01.pgm
  case "$form" in
    P1) printf 'P1\n%s3 2\n1 0 0\n0 0 1\n' "$keys" ;;
    P2-dimensions-first) printf 'P2 3 2 255\n%s0 100 255\n7 8 9\n' "$keys" ;;
    P3) printf 'P3\n%s2 1\n255\n255 0 0 0 0 255\n' "$keys" ;;
    P4) printf 'P4\n%s3 2\n\x80\x20' "$keys" ;;
    P5) printf 'P5\n%s3 2\n255\n\x00\x64\xff\x07\x08\x09' "$keys" ;;
    P6) printf 'P6\n%s2 1\n255\n\xff\x00\x00\x00\x00\xff' "$keys" ;;
    P7) printf 'P7\n%sWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n\xff\x00\x00\x00\x00\xff' \
      "$keys" ;;
  esac >"$image"
}

# Mirrors $2.pgm in $1 into mirrored.pgm; the run must end with status 0, and every row of the
# mirror must be that row of $2.pgm in reverse.
mirror_and_compare() {
  local dir=$1 name=$2 what=$3
  printf '%s\nmirrored\n' "$name" >"$dir/vantor.par"
  if ! (cd "$dir" && "$tool" >/dev/null 2>"$dir/stderr"); then
    fail "$what: the tool refused $name.pgm: $(cat "$dir/stderr")"
    return 1
  fi
  # The samples of the graymap, and of the mirror after its six header lines and dimensions.
  awk '!/^#/ && NR > 1 { if (++seen > 2) { n = split($0, s); row = "";
         for (i = n; i >= 1; --i) row = row " " s[i]; print row } }' "$dir/$name.pgm" >"$dir/want"
  tail -n +9 "$dir/mirrored.pgm" >"$dir/got"
  cmp -s "$dir/want" "$dir/got" || fail "$what: the mirror's rows are not $name.pgm's reversed"
}

for form in P1 P2-dimensions-first P3 P4 P5 P6 P7; do
  form_failed=0
  # The report's command line, as the tool prints it.
  dir="$scratch/$form-report"
  mkdir "$dir"
  write_image "$form" "$dir"
  printf 'scene01\nmirrored\n' >"$dir/vantor.par"
  status=0
  (cd "$dir" && "$tool" >/dev/null 2>"$dir/report") || status=$?
  report="$(tail -n 1 "$dir/report")"
  command="$(sed -n -e 's/.*: convert it with \(.*\); man vantor16bit .*/\1/p' \
    -e 's/.*, as \(.*\) does; man vantor16bit .*/\1/p' <<<"$report")"
  if ((status != 2)) || [[ -z "$command" ]]; then
    fail "$form: no statement-67 report with a command line (status $status): $report"
  elif ! (cd "$dir" && bash -c "$command" >converted.pgm 2>converted.err); then
    fail "$form: the report's command failed: $command: $(cat "$dir/converted.err")"
  else
    mirror_and_compare "$dir" converted "$form, $command" || true
  fi

  # README's recipe keeps the four lines.
  dir="$scratch/$form-recipe"
  mkdir "$dir"
  write_image "$form" "$dir"
  if ! (cd "$dir" && bash -c "$recipe" 2>recipe.err); then
    fail "$form: the recipe failed: $(cat "$dir/recipe.err")"
    continue
  fi
  converted=()
  for file in "$dir"/*.pgm; do
    [[ "${file##*/}" == scene01.pgm ]] || converted+=("${file##*/}")
  done
  ((${#converted[@]} == 1)) ||
    { fail "$form: the recipe wrote no single new graymap (${converted[*]})"; continue; }
  mirror_and_compare "$dir" "${converted[0]%.pgm}" "$form, recipe" || continue
  header="$(sed -n '3,6p' "$dir/mirrored.pgm")"
  [[ "$header" == "$kept" ]] || fail "$form: the mirror's header lost a key:"$'\n'"$header"
  ((form_failed)) || printf 'PASS %s\n' "$form"
done
exit "$failed"
