#!/usr/bin/env bash
# Bad use of vantor16bit-batch: each mistake gives its message and status 64, runs nothing and
# creates nothing, not even an output directory it would have made; --help prints the usage and
# --version the version, and both succeed.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/in/a" "$work/in/b" "$work/out"
make_image "$work/in/a/scene.pgm" 4 3 1
make_image "$work/in/b/scene.pgm" 4 3 2
make_image "$work/in/other.pgm" 4 3 3
in=$work/in
out=$work/out

# expect_usage_error MESSAGE ARGUMENT...: status 64, one line with MESSAGE and the hint to
# --help on standard error, nothing on standard output, nothing new in the test's folder.
expect_usage_error() {
  local message=$1 status=0 before
  shift
  before=$(files)
  "$batch" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
  [[ $status == 64 ]] || die "status $status, not 64, for: $*"
  grep -qF -- "$message" "$work/stderr" || die "no '$message' for: $* (got: $(head -n 1 "$work/stderr"))"
  [[ $(wc -l <"$work/stderr") == 2 ]] || die "not two lines for: $*: $(cat "$work/stderr")"
  [[ $(tail -n 1 "$work/stderr") == "Try 'vantor16bit-batch --help'" ]] || die "no hint for: $*"
  [[ ! -s $work/stdout ]] || die "standard output not empty for: $*"
  [[ $before == "$(files)" ]] || die "files created by: $*: $(diff <(echo "$before") <(files))"
  rm -f "$work/stdout" "$work/stderr"
}

# files: everything in the test's folder but what the checks write.
files() { find "$work" -path "$work/stdout" -prune -o -path "$work/stderr" -prune -o -print | sort; }

expect_usage_error "unknown option --frobnicate" --frobnicate -o "$out" "$in/other.pgm"
make_image "$in/-dash.pgm" 4 3 7
(cd "$in" && expect_usage_error \
  "unknown option -dash.pgm (an image whose name begins with - goes after --)" -o "$out" -dash.pgm)
expect_usage_error "unknown option -x" -x -o "$out" "$in/other.pgm"
expect_usage_error "no images" -o "$out"
expect_usage_error "no images" -o "$out" - </dev/null
expect_usage_error "no output directory" "$in/other.pgm"
expect_usage_error "option -o needs a value" "$in/other.pgm" -o
touch "$work/in/plain-file"
expect_usage_error "cannot make the output directory" -o "$work/in/plain-file/out" "$in/other.pgm"
expect_usage_error "cannot read the host file" --hosts "$work/no-hosts" -o "$out" "$in/other.pgm"
expect_usage_error "-j wants a positive number" -j 0 -o "$out" "$in/other.pgm"
expect_usage_error "-j wants a positive number" -j two -o "$out" "$in/other.pgm"
expect_usage_error "--transfer needs --hosts" --transfer -o "$out" "$in/other.pgm"
expect_usage_error "holds a slash" --suffix a/b -o "$out" "$in/other.pgm"
expect_usage_error "names no image file" -o "$out" "$in/a/"
expect_usage_error "would both be mirrored to $out/scene.pgm" -o "$out" "$in/a/scene.pgm" \
  "$in/b/scene.pgm"
expect_usage_error "would both be mirrored to $out/scene_m.pgm" -o "$out" --suffix _m \
  "$in/a/scene.pgm" "$in/other.pgm" "$in/a/../a/scene.pgm"
expect_usage_error "give --suffix" -o "$in/a" "$in/a/scene.pgm"
expect_usage_error "give --suffix" -o "$in" "$in/a/../other.pgm"
# Found once the hosts or the images are looked at, none of these leaves the new OUTDIR (nor its
# parents) behind.
new=$work/new/deep/out
: >"$work/no-hosts-in-it"
expect_usage_error "no hosts in $work/no-hosts-in-it" --hosts "$work/no-hosts-in-it" -o "$new" \
  "$in/other.pgm"
expect_usage_error "would both be mirrored to $new/scene.pgm" -o "$new" "$in/a/scene.pgm" \
  "$in/b/scene.pgm"
expect_usage_error "give --suffix" -o "$in/a/new/.." "$in/a/scene.pgm"

# No output may land on another image of the batch, however either is reached: directly,
# through a link to its folder, or through a link to the image itself; nor may a log.
coll=$in/coll
mkdir "$coll"
make_image "$coll/a.pgm" 4 3 4
make_image "$coll/a_lr.pgm" 4 3 5
make_image "$coll/a_lr.log" 4 3 6
ln -s coll "$in/coll-link"
ln -s coll/a_lr.pgm "$in/pick.pgm"
while IFS='|' read -r outdir given replaced; do
  # shellcheck disable=SC2086 # the images are words without blanks
  expect_usage_error "the mirror of $coll/a.pgm would replace the image $in/$replaced" \
    --suffix _lr -o "$in/$outdir" $given
done <<CASES
coll|$coll/a.pgm $coll/a_lr.pgm|coll/a_lr.pgm
coll-link|$coll/a.pgm $in/coll-link/a_lr.pgm|coll-link/a_lr.pgm
coll/../coll|$coll/a.pgm $in/pick.pgm|pick.pgm
CASES
expect_usage_error "the log of $coll/a.pgm would replace the image $coll/a_lr.log" \
  --suffix _lr -o "$coll" "$coll/a_lr.log" "$coll/a.pgm"
(cd "$in" && expect_usage_error "the mirror of coll/a.pgm would replace the image coll/a_lr.pgm" \
  --suffix _lr -o coll coll/a.pgm coll/a_lr.pgm)

# The images' folders are resolved as `realpath -m` resolves OUTDIR, whatever the links on the
# way: a loop (kept as a name), a chain longer than the links followed before loops are looked
# for, a link that leads nowhere yet; none of these images exists, and nothing is made.
ln -s loop "$in/loop"
ln -s loop-b "$in/loop-a"
ln -s loop-a "$in/loop-b"
ln -s coll "$in/chain0"
for i in $(seq 1 30); do ln -s "chain$((i - 1))" "$in/chain$i"; done
ln -s "missing/deeper" "$in/dangling"
for folder in loop loop-a loop-b/inner chain30 chain25/../coll dangling dangling/../x; do
  expect_usage_error "give --suffix" -o "$in/$folder" "$in/$folder/scene.pgm"
done
# Names as they come, a line end in them too.
status=0
"$batch" -o "$out" "$in/a/sce"$'\n'"ne.pgm" "$in/b/sce"$'\n'"ne.pgm" 2>"$work/stderr" || status=$?
[[ $status == 64 && $(cat "$work/stderr") == "vantor16bit-batch: $in/b/sce"$'\n'"ne.pgm and \
$in/a/sce"$'\n'"ne.pgm would both be mirrored to $out/sce"$'\n'"ne.pgm
Try 'vantor16bit-batch --help'" ]] || die "status $status for names with a line end: $(cat "$work/stderr")"
rm -f "$work/stderr"
expect_usage_error "-x.pgm and -x.pgm would both be mirrored" -o "$out" -- -x.pgm -x.pgm

# An output directory the user cannot write: root writes anywhere, so run as nobody then.
chmod 755 "$work" "$work/in" "$work/in/a"
chmod 555 "$out"
if [[ $(id -u) == 0 ]]; then
  # The build tree may lie in a folder that only root can enter (a clone under /root): nobody
  # runs copies of the programs from the scratch folder.
  mkdir -m 755 "$work/bin"
  cp "$batch" "$tool" "$build/vantor16bit-batch-worker" "$work/bin/"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  status=0
  "${as_user[@]}" "$work/bin/vantor16bit-batch" -o "$out" "$in/a/scene.pgm" 2>"$work/stderr" ||
    status=$?
else
  status=0
  "$batch" -o "$out" "$in/a/scene.pgm" 2>"$work/stderr" || status=$?
fi
[[ $status == 64 ]] || die "status $status for an output directory that is not writable"
grep -q "is not writable" "$work/stderr" || die "no message for an output directory not writable"
chmod 755 "$out"

# A missing output directory is made, with its parents.
"$batch" -o "$work/new/deep/out" "$in/other.pgm" >"$work/stdout"
[[ -f $work/new/deep/out/other.pgm ]] || die "no mirror in a new output directory"
rm -rf "$work/new"

# With --resume an image whose mirror is done writes nothing, so that mirror may be an image
# of the same batch: the earlier mirror stays, and only it is mirrored.
"$batch" --suffix _lr -o "$coll" "$coll/a.pgm" >"$work/stdout"
kept=$(stat -c %i:%Y "$coll/a_lr.pgm")
rm -f "$coll/a_lr.log"
"$batch" --resume --suffix _lr -o "$coll" "$coll"/*.pgm >"$work/stdout"
[[ $(cat "$work/stdout") == "1 mirrored, 0 failed, 1 skipped" ]] || die "$(cat "$work/stdout")"
[[ $(stat -c %i:%Y "$coll/a_lr.pgm") == "$kept" ]] || die "the mirror of a.pgm was replaced"
expect_mirror "$coll/a_lr.pgm" "$coll/a_lr_lr.pgm"

# An output name that is itself a link to an image of the batch: the mirror replaces the link,
# and the image stays whole.
mkdir "$work/linked"
ln -s "$in/other.pgm" "$work/linked/scene.pgm"
other=$(stat -c %i:%Y "$in/other.pgm")
"$batch" -o "$work/linked" "$in/a/scene.pgm" "$in/other.pgm" >"$work/stdout"
[[ $(cat "$work/stdout") == "2 mirrored, 0 failed, 0 skipped" ]] || die "$(cat "$work/stdout")"
[[ ! -L $work/linked/scene.pgm && $(stat -c %i:%Y "$in/other.pgm") == "$other" ]] ||
  die "the link in OUTDIR was not replaced, or the image it leads to was"
expect_mirror "$in/a/scene.pgm" "$work/linked/scene.pgm"

"$batch" --help >"$work/help"
grep -q '^usage: vantor16bit-batch' "$work/help" || die "--help prints no usage"
version=$("$tool" --version)
[[ $("$batch" --version) == "vantor16bit-batch ${version#vantor16bit }" ]] ||
  die "--version: $("$batch" --version), the tool's $version"
echo "usage errors: all refused with status 64"
