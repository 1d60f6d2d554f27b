#!/usr/bin/env bash
# Runs vantor16bit and the plain-graymap mirrors users would otherwise reach for
# (`pamflip -lr -plain`, ImageMagick's `convert -flop -compress none`) on the same generated
# images, alternately, and prints median wall times, ratios, peak resident memory and, where
# valgrind is installed, instructions per sample. It also checks that every program wrote the
# same sample values. `cat in.pgm > out.pgm`, run right after the tool in every round, is the
# floor: the ratio tool ÷ cat is the median of those pairs.
#   bench/compare_peers.sh            (RUNS=5 by default; CALLGRIND=0 skips the instruction counts;
#                                      CALLGRIND_PEERS=1 also counts the peers' instructions)
set -euo pipefail

usage() {
  cat <<'EOF_USAGE'
usage: bench/compare_peers.sh [--help]
Environment: RUNS (rounds after the warm-up, default 5), BUILD_DIR (default build/bench),
CALLGRIND=0 (no instruction counts), CALLGRIND_PEERS=1 (count the peers' instructions too).
EOF_USAGE
}
case ${1:-} in
  -h | --help) usage; exit 0 ;;
  "") ;;
  *) usage >&2; exit 64 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5}
build=$(cd "$root" && mkdir -p "${BUILD_DIR:-build/bench}" && cd "${BUILD_DIR:-build/bench}" && pwd)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOR_TESTS=OFF -DVANTOR_BENCH=ON \
  >/dev/null
cmake --build "$build" -j "$(nproc)" --target vantor16bit make_test_image >/dev/null
tool=$build/vantor16bit

install_missing() {
  local missing=()
  command -v pamflip >/dev/null || missing+=(netpbm)
  [ -x /usr/bin/convert-im6.q16 ] || command -v magick >/dev/null || missing+=(imagemagick)
  [ -x /usr/bin/time ] || missing+=(time)
  if ((${#missing[@]})); then
    if [ "$(id -u)" = 0 ]; then
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" \
        >/dev/null
    else
      echo "missing peers: ${missing[*]} (install them as root)" >&2
      exit 1
    fi
  fi
}
install_missing
# ImageMagick's own convert, not whatever else is first on PATH under that name.
if [ -x /usr/bin/convert-im6.q16 ]; then imagick=/usr/bin/convert-im6.q16; else imagick="magick"; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name columns rows kind
images=(
  "g16 16 16 16"
  "s550 550 550 16"
  "s1100 1100 1100 16"
  "s2200 2200 2200 16"
  "b2200 2200 2200 8"
  "d1100 1100 1100 decimal"
  "d2200 2200 2200 decimal"
)

# The clock is read by the shell itself: a `date` process on either side of each run would add
# its own start (a few milliseconds here) to every time, and most to the shortest runs.
now_us() { now=${EPOCHREALTIME/[.,]/}; }

# run_program <program> <image-name> : runs once, output into $work/<program>-<image>.pgm
run_program() {
  local program=$1 name=$2
  case $program in
    # No subshell around the tool: the peers are timed as one fork and exec, and so is it.
    tool) cd "$work/run-$name" && "$tool" >/dev/null; cd "$root" ;;
    cat) cat "$work/$name.pgm" >"$work/cat-$name.pgm" ;;
    pamflip) pamflip -lr -plain "$work/$name.pgm" >"$work/pamflip-$name.pgm" ;;
    imagick) "$imagick" "$work/$name.pgm" -flop -compress none "$work/imagick-$name.pgm" ;;
  esac
}

peak_rss_kib() {
  local program=$1 name=$2
  case $program in
    tool) (cd "$work/run-$name" && /usr/bin/time -f %M "$tool" 2>&1 >/dev/null | tail -n 1) ;;
    pamflip) /usr/bin/time -f %M pamflip -lr -plain "$work/$name.pgm" 2>&1 >/dev/null | tail -n 1 ;;
    imagick) /usr/bin/time -f %M "$imagick" "$work/$name.pgm" -flop -compress none \
               "$work/imagick-$name.pgm" 2>&1 | tail -n 1 ;;
  esac
}

instructions() {
  local program=$1 name=$2 out
  case $program in
    tool) out=$(cd "$work/run-$name" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
                  "$tool" 2>&1 >/dev/null) ;;
    pamflip) out=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null \
                     pamflip -lr -plain "$work/$name.pgm" 2>&1 >/dev/null) ;;
    imagick) out=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$imagick" \
                     "$work/$name.pgm" -flop -compress none "$work/imagick-$name.pgm" 2>&1) ;;
  esac
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' <<<"$out" | tail -n 1
}

samples_digest() {
  awk '!/^#/ { for (i = 1; i <= NF; i++) print $i }' "$1" | tail -n +5 | md5sum | cut -d' ' -f1
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "generating images in $work ..." >&2
for entry in "${images[@]}"; do
  read -r name cols rows kind <<<"$entry"
  "$build/bench/make_test_image" "$cols" "$rows" "$kind" >"$work/$name.pgm"
  mkdir -p "$work/run-$name"
  ln -s "$work/$name.pgm" "$work/run-$name/in.pgm"
  printf "in\nout\n" >"$work/run-$name/vantor.par"
done

# cat comes right after the tool, so that each pair meets the machine in the same state.
programs_for() {
  if [ "$1" = decimal ]; then echo tool cat; else echo tool cat pamflip imagick; fi
}

# Rounds over every image and program, so that a busy spell of the machine falls on all of them
# alike and the ratios between images (decimal against integer, 2200² against 1100²) hold too.
declare -A times
for ((i = 0; i <= runs; i++)); do  # round 0 is the warm-up
  echo "round $i of $runs ..." >&2
  for entry in "${images[@]}"; do
    read -r name cols rows kind <<<"$entry"
    for program in $(programs_for "$kind"); do
      now_us; start=$now
      run_program "$program" "$name"
      now_us; end=$now
      ((i > 0)) && times[$program-$name]+="$((end - start)) "
    done
  done
done

for entry in "${images[@]}"; do
  read -r name cols rows kind <<<"$entry"
  if [ "$kind" != decimal ]; then
    want=$(samples_digest "$work/pamflip-$name.pgm")
    for program in tool imagick; do
      file=$work/imagick-$name.pgm
      [ $program = tool ] && file=$work/run-$name/out.pgm
      got=$(samples_digest "$file")
      [ "$got" = "$want" ] || { echo "SAMPLES DIFFER: $program on $name" >&2; exit 1; }
    done
  fi
done

med() { tr ' ' '\n' <<<"${times[$1]:-}" | grep . | median; }
# The median over the rounds of tool time ÷ cat time in the same round.
pair_ratio() {
  paste -d' ' <(tr ' ' '\n' <<<"${times[tool-$1]}" | grep .) \
    <(tr ' ' '\n' <<<"${times[cat-$1]}" | grep .) |
    awk '$2 > 0 { print $1 / $2 }' | median | awk '{ printf "%.2f", $1 }'
}
seconds() { awk -v us="$1" 'BEGIN { printf "%.4f", us / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }'; }

printf '\nmedian of %d runs after a warm-up; sample values checked equal to pamflip'"'"'s output\n\n' "$runs"
printf '| image | samples | vantor16bit s | cat s | ÷ cat | pamflip s | convert s | ÷ pamflip | ÷ convert | RSS MiB (ours / pamflip / convert) | instr/sample (ours / pamflip) |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|\n'
for entry in "${images[@]}"; do
  read -r name cols rows kind <<<"$entry"
  n=$((cols * rows))
  t=$(med "tool-$name")
  rss_tool=$(peak_rss_kib tool "$name")
  if [ "$kind" != decimal ]; then
    p=$(med "pamflip-$name"); c=$(med "imagick-$name")
    rss_p=$(peak_rss_kib pamflip "$name"); rss_c=$(peak_rss_kib imagick "$name")
    rss="$(ratio "$rss_tool" 1024) / $(ratio "$rss_p" 1024) / $(ratio "$rss_c" 1024)"
    cols_p="$(seconds "$p") | $(seconds "$c") | $(ratio "$t" "$p") | $(ratio "$t" "$c")"
  else
    rss="$(ratio "$rss_tool" 1024) / - / -"
    cols_p="- | - | - | -"
  fi
  ins="-"
  if command -v valgrind >/dev/null && [ "${CALLGRIND:-1}" = 1 ] \
     && { [ "$name" = s2200 ] || [ "$name" = d2200 ] || [ "$name" = g16 ]; }; then
    ins=$(ratio "$(instructions tool "$name")" "$n")
    if [ "${CALLGRIND_PEERS:-0}" = 1 ] && [ "$kind" != decimal ]; then
      ins="$ins / $(ratio "$(instructions pamflip "$name")" "$n")"
    fi
  fi
  printf '| %s %s×%s %s | %d | %s | %s | %s | %s | %s | %s |\n' "$name" "$cols" "$rows" "$kind" \
    "$n" "$(seconds "$t")" "$(seconds "$(med "cat-$name")")" "$(pair_ratio "$name")" "$cols_p" \
    "$rss" "$ins"
done

printf '\ndecimal ÷ integer samples, 2200²: %s\n' "$(ratio "$(med tool-d2200)" "$(med tool-s2200)")"
printf 'scaling, 2200² ÷ 1100² (16-bit): %s\n' "$(ratio "$(med tool-s2200)" "$(med tool-s1100)")"
# The 16² run is almost all start and end of a process, which a 2200² run pays once, not four
# times; without it the ratio shows how the work itself grows with the samples.
less_start() { awk -v a="$(med "tool-$1")" -v b="$(med tool-g16)" 'BEGIN { print a - b }'; }
printf 'scaling less the 16² time, (2200² - 16²) ÷ (1100² - 16²): %s\n' \
  "$(ratio "$(less_start s2200)" "$(less_start s1100)")"
