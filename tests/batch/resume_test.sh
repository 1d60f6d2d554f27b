#!/usr/bin/env bash
# A batch interrupted midway (SIGINT, as Ctrl-C sends it) stops at once, leaves only whole
# mirrors and no scratch, and says how far it got; --resume then runs the rest, so that every
# image is mirrored exactly once and every mirror is the tool's own.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

count=200
mkdir "$work/in" "$work/out"
images=()
for i in $(seq 1 "$count"); do
  make_image "$work/in/scene$i.pgm" 200 100 "$i"
  images+=("$work/in/scene$i.pgm")
done

# Job control, so that the batch in the background takes SIGINT as a foreground one would.
set -m
"$batch" -j 2 -o "$work/out" "${images[@]}" >"$work/first" 2>&1 &
twenty_mirrored() { (($(find "$work/out" -maxdepth 1 -name '*.pgm' | wc -l) >= 20)); }
interrupt_when $! twenty_mirrored
set +m
[[ $status == 130 ]] || die "status $status after SIGINT, not 130: $(cat "$work/first")"
expect_no_scratch "$work/out"
[[ -z $(pgrep -f -- "$work/out" || true) ]] || die "workers still running"
read -r first _ _ _ _ _ not_run _ < <(grep mirrored "$work/first")
((first > 0 && first < count)) || die "interrupted at $first of $count: $(cat "$work/first")"
grep -qx "$first mirrored, 0 failed, 0 skipped, $not_run not run" "$work/first" ||
  die "summary after SIGINT: $(cat "$work/first")"
done_before=()
for image in "${images[@]}"; do
  name=${image##*/}
  if [[ -e $work/out/$name ]]; then
    expect_mirror "$image" "$work/out/$name"
    done_before+=("$name $(stat -c %i:%Y "$work/out/$name")")
  fi
done
((${#done_before[@]} == first)) || die "$first counted, ${#done_before[@]} mirrors present"

"$batch" -j 2 --resume -o "$work/out" "${images[@]}" >"$work/second"
[[ $(cat "$work/second") == "$((count - first)) mirrored, 0 failed, $first skipped" ]] ||
  die "summary on resume: $(cat "$work/second")"
for entry in "${done_before[@]}"; do
  name=${entry%% *}
  [[ "$name $(stat -c %i:%Y "$work/out/$name")" == "$entry" ]] || die "$name was mirrored again"
done
for image in "${images[@]}"; do expect_mirror "$image" "$work/out/${image##*/}"; done
expect_no_scratch "$work/out"

# A stop while the engine is being started, which the script makes the FIFO for just before: it
# is passed on all the same, so the batch runs next to nothing and says what it left.
mkdir "$work/stop" "$work/early"
cat >"$work/stop/mkfifo" <<'STOP'
#!/bin/sh
kill -INT "$PPID"
exec /usr/bin/env PATH="$REAL_PATH" mkfifo "$@"
STOP
chmod +x "$work/stop/mkfifo"
status=0
export REAL_PATH=$PATH
PATH="$work/stop:$PATH" timeout 120 "$batch" -j 2 -o "$work/early" "${images[@]}" \
  >"$work/third" 2>&1 || status=$?
[[ $status == 130 ]] || die "status $status after a stop while starting: $(cat "$work/third")"
grep -q '^[0-9]* mirrored, 0 failed, 0 skipped, [0-9]* not run$' "$work/third" ||
  die "a stop while starting was not passed on: $(cat "$work/third")"
expect_no_scratch "$work/early"
echo "interrupted after $first of $count images; resumed; each mirrored once; a stop while"
echo "the engine starts passed on"
