#!/usr/bin/env bash
# Image paths as users have them: blanks, quotes, shell syntax, non-ASCII bytes, 200-character
# names and folders, relative paths, lists on standard input (line ends or NUL), and the images'
# own folder as OUTDIR with a suffix. Every mirror is the tool's own; no path is run as code.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

long_name=$(printf 'n%.0s' $(seq 1 196))
long_dir=$(printf 'd%.0s' $(seq 1 200))
in=$work/in/"with blank"/"it's \"quoted\""/$'caf\xc3\xa9 \xe9'/$long_dir
mkdir -p "$in" "$work/out" "$work/out0"
# shellcheck disable=SC2016 # shell syntax in a name must stay text
names=(
  "plain.pgm"
  "two  blanks .pgm"
  "it's \"odd\".pgm"
  '$(touch injected) `touch injected`; touch injected.pgm'
  $'sc\xc3\xa8ne.pgm'
  $'latin1 \xe9\xff.pgm'
  "$long_name.pgm"
  "-starts-with-dash.pgm"
  "no extension"
)
images=()
for i in "${!names[@]}"; do
  make_image "$in/${names[$i]}" $((3 + i)) 4 "$i"
  images+=("$in/${names[$i]}")
done

# check_mirrors OUTDIR SUFFIX: each image's mirror is in OUTDIR under its base name and SUFFIX.
check_mirrors() {
  local image name
  for image in "${images[@]}"; do
    name=${image##*/}
    expect_mirror "$image" "$1/${name%.pgm}$2.pgm"
  done
  expect_no_scratch "$1"
  [[ ! -e $PWD/injected && ! -e $HOME/injected ]] || die "a path ran as a command"
  [[ -z $(find "$work" -name injected -print -quit) ]] || die "a path ran as a command"
}

# Named on the command line, relative to the working directory.
(cd "$in/.." && "$batch" -j 2 -o "$work/out" -- "${images[@]/#"$in"/$long_dir}") >"$work/stdout"
[[ $(cat "$work/stdout") == "9 mirrored, 0 failed, 0 skipped" ]] || die "$(cat "$work/stdout")"
check_mirrors "$work/out" ""

# NUL-separated on standard input, as find -print0 gives them.
find "$in" -type f -print0 | "$batch" -j 2 -0 -o "$work/out0" - >"$work/stdout"
[[ $(cat "$work/stdout") == "9 mirrored, 0 failed, 0 skipped" ]] || die "$(cat "$work/stdout")"
check_mirrors "$work/out0" ""

# One a line on standard input, into the images' own folder beside them.
printf '%s\n' "${images[@]}" | "$batch" -j 2 --suffix _mirrored -o "$in" - >"$work/stdout"
[[ $(cat "$work/stdout") == "9 mirrored, 0 failed, 0 skipped" ]] || die "$(cat "$work/stdout")"
check_mirrors "$in" "_mirrored"
# A line end in a folder and a name, and a bare name that begins with a dash, relative to a
# working directory reached through a link: the batch's list is made absolute with that $PWD,
# as the shell has it, not with the folder the link leads to.
nl=$work/$'line\nend'
mkdir -p "$nl" "$work/out-nl"
make_image "$nl/"$'two\nlines.pgm' 3 4 1
make_image "$nl/-dash.pgm" 4 4 2
ln -s "$nl" "$work/through"
(cd "$work/through" && "$batch" -o "$work/out-nl" -- $'two\nlines.pgm' -dash.pgm) >"$work/stdout"
[[ $(cat "$work/stdout") == "2 mirrored, 0 failed, 0 skipped" ]] || die "$(cat "$work/stdout")"
expect_mirror "$nl/"$'two\nlines.pgm' "$work/out-nl/"$'two\nlines.pgm'
expect_mirror "$nl/-dash.pgm" "$work/out-nl/-dash.pgm"
grep -qxF $'mirrored\t:\t'"$work/through/-dash.pgm" "$work/out-nl/vantor16bit-batch.results" ||
  die "not made absolute with \$PWD: $(cat "$work/out-nl/vantor16bit-batch.results")"
echo "odd paths: all mirrored, none run as code"
