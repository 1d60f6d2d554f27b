#!/usr/bin/env bash
# Throughput of vantor16bit-batch in images per second on three sets of images (16 × 16,
# 256 × 256 and 550 × 550), against the ideal and a floor measured in the same script run.
# The ideal is every core running vantor16bit back to back: the cores divided by the time of
# one run on the set's image, from a loop of runs in one directory. The floor is `cp -r` of the
# same files, what moving the bytes alone costs. With PEERS=1 the ways users mirror many images
# without the batch come too: README's former xargs loop, a one-image-per-job GNU parallel
# wrapper around vantor16bit, and GNU parallel running `pamflip -lr -plain` per image (slow on
# many images, so left out by default).
#
# The methods take turns within each round, so a busy spell of the machine falls on all of them
# alike; the table gives medians over the rounds and each method's ratio to the ideal, and the
# load average is printed before and after. A row beside the ideal runs its loop on every core
# at once, which shows how far the cores slow each other down. A method is a function `method_NAME SETDIR OUT`
# that mirrors (or copies) every image of SETDIR into OUT, with a line in `describe`.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bench/batch_throughput.sh [--help]

Environment: SMALL_COUNT (images of 16 x 16, default 1000), MEDIUM_COUNT (256 x 256, default
1000), LARGE_COUNT (550 x 550, default 300), RUNS (rounds, default 3), ONE_RUNS (runs of the
tool in the loop that times one run, per set and round, default 100), PEERS (1 adds the xargs
loop, the one-image-per-job wrapper and pamflip), BUILD_DIR (default build/bench), HOST_COUNT
(images of 256 x 256 for the second-host rows, default 300; 0 leaves them out).

The second-host rows need root: the host is the batch tests' sshd in network and mount
namespaces of its own, which shares this machine's cores but none of its files.
EOF
}

die() {
  echo "batch_throughput: $*" >&2
  exit 1
}

case ${1-} in
  -h | --help) usage; exit 0 ;;
  "") ;;
  *) usage >&2; exit 64 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-3}
host_count=${HOST_COUNT:-300}
one_runs=${ONE_RUNS:-100}
peers=${PEERS:-0}
build_dir=${BUILD_DIR:-build/bench}
cores=$(nproc)
command -v parallel >/dev/null || die "GNU parallel is missing (Debian package parallel)"
((peers == 0)) || command -v pamflip >/dev/null || die "pamflip is missing (Debian package netpbm)"

# name columns rows count, one set a line.
sets=(
  "small 16 16 ${SMALL_COUNT:-1000}"
  "medium 256 256 ${MEDIUM_COUNT:-1000}"
  "large 550 550 ${LARGE_COUNT:-300}"
)

(cd "$root" && mkdir -p "$build_dir")
build=$(cd "$root/$build_dir" && pwd)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOR_TESTS=OFF -DVANTOR_BENCH=ON \
  >/dev/null
cmake --build "$build" -j 2 --target vantor16bit vantor16bit-batch-worker make_test_image \
  >/dev/null
export PATH="$build:$PATH"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# make_set NAME COLUMNS ROWS COUNT: COUNT links to one generated image, in $work/NAME.
make_set() {
  local dir=$work/$1 i
  mkdir -p "$dir"
  "$build/bench/make_test_image" "$2" "$3" 16 >"$work/$1.pgm"
  for ((i = 1; i <= $4; i++)); do ln "$work/$1.pgm" "$dir/img$i.pgm"; done
}

# The methods. Each mirrors every image of SETDIR into the empty directory OUT.
method_batch_j2() { vantor16bit-batch -j 2 -o "$2" "$1"/*.pgm >/dev/null; }

method_batch_j1() { vantor16bit-batch -j 1 -o "$2" "$1"/*.pgm >/dev/null; }

method_cp() { cp -r "$1"/. "$2"; }

method_xargs() {
  # README's former loop as it stood: a directory and a parameter file per image, then the runs.
  local set=$1 out=$2 image name
  mkdir -p "$out/work"
  for image in "$set"/*.pgm; do
    name=$(basename "$image" .pgm)
    mkdir -p "$out/work/$name"
    printf "'%s'\n'../../%s'\n" "${image%.pgm}" "$name" >"$out/work/$name/vantor.par"
  done
  # shellcheck disable=SC2016 # expanded by the shell of each run
  (cd "$out" && find work -mindepth 1 -maxdepth 1 -printf '%f\n' | xargs -P 2 -I{} \
    sh -c 'cd "work/$1" && vantor16bit > log 2>&1 || echo "$1 failed, see work/$1/log"' sh {})
  rm -rf "$out/work"
}

method_wrapper() {
  # shellcheck disable=SC2016 # expanded by the shell of each job
  OUT=$2 parallel --will-cite -j 2 'd=$(mktemp -d) && ln -s {} "$d/in.pgm" &&
    printf "in\nout\n" >"$d/vantor.par" && (cd "$d" && vantor16bit >/dev/null) &&
    mv "$d/out.pgm" "$OUT"/{/}; rm -rf "$d"' ::: "$1"/*.pgm
}

method_pamflip() {
  # shellcheck disable=SC2016 # expanded by the shell of each job
  OUT=$2 parallel --will-cite -j 2 'pamflip -lr -plain {} >"$OUT"/{/}' ::: "$1"/*.pgm
}

describe() {
  case $1 in
    ideal) echo "ideal: $cores cores ÷ one \`vantor16bit\` run" ;;
    all_cores) echo "\`vantor16bit\` back to back on all $cores cores at once" ;;
    batch_j2) echo "\`vantor16bit-batch -j 2\`" ;;
    batch_j1) echo "\`vantor16bit-batch -j 1\`" ;;
    cp) echo "\`cp -r\` of the same files (floor)" ;;
    xargs) echo "xargs loop, \`-P 2\`" ;;
    wrapper) echo "GNU parallel wrapper, one image per job, \`-j 2\`" ;;
    pamflip) echo "GNU parallel, \`pamflip -lr -plain\` per image, \`-j 2\`" ;;
  esac
}

methods=(batch_j2 batch_j1 cp)
((peers == 0)) || methods+=(xargs wrapper pamflip)

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
load() { cut -d' ' -f1 /proc/loadavg; }

# one_run_ms SET: the mean time of one vantor16bit run on the set's image, in milliseconds,
# over ONE_RUNS runs back to back in one directory (each a process started by this shell, as a
# user runs the tool). Leaves the mirror in $work/one-SET/out.pgm.
one_run_ms() {
  local dir=$work/one-$1 i start end
  mkdir -p "$dir"
  ln -sf "$work/$1.pgm" "$dir/in.pgm"
  printf 'in\nout\n' >"$dir/vantor.par"
  cd "$dir"
  start=$(now_ns)
  for ((i = 0; i < one_runs; i++)); do vantor16bit >/dev/null; done
  end=$(now_ns)
  cd - >/dev/null
  awk -v n="$one_runs" -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / n / 1e6 }'
}

# all_cores_per_second SET: runs of vantor16bit per second with one loop of ONE_RUNS runs on
# each core at once, each in a directory of its own: how far the machine lets the ideal's
# cores run side by side.
all_cores_per_second() {
  local core start end
  for ((core = 1; core <= cores; core++)); do
    mkdir -p "$work/all-$1-$core"
    ln -sf "$work/$1.pgm" "$work/all-$1-$core/in.pgm"
    printf 'in\nout\n' >"$work/all-$1-$core/vantor.par"
  done
  start=$(now_ns)
  for ((core = 1; core <= cores; core++)); do
    (cd "$work/all-$1-$core" && for ((i = 0; i < one_runs; i++)); do vantor16bit >/dev/null; done) &
  done
  wait
  end=$(now_ns)
  awk -v n=$((cores * one_runs)) -v ns=$((end - start)) 'BEGIN { printf "%.1f", n / (ns / 1e9) }'
}

declare -A per_second=() one_ms=()
for entry in "${sets[@]}"; do
  read -r name columns rows n <<<"$entry"
  echo "generating $n images of $columns x $rows ..." >&2
  make_set "$name" "$columns" "$rows" "$n"
done

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= runs; round++)); do
  echo "round $round of $runs ..." >&2
  for entry in "${sets[@]}"; do
    read -r name _ _ n <<<"$entry"
    ms=$(one_run_ms "$name")
    one_ms[$name]+="$ms "
    per_second[ideal-$name]+="$(awk -v c="$cores" -v ms="$ms" 'BEGIN { printf "%.1f", c * 1000 / ms }') "
    echo "  $name one run: $ms ms (load $(load))" >&2
    per_second[all_cores-$name]+="$(all_cores_per_second "$name") "
    for method in "${methods[@]}"; do
      out=$work/out-$method-$name
      rm -rf "$out"
      mkdir -p "$out"
      sync
      start=$(now_ns)
      "method_$method" "$work/$name" "$out"
      end=$(now_ns)
      rate=$(awk -v n="$n" -v ns=$((end - start)) 'BEGIN { printf "%.1f", n / (ns / 1e9) }')
      per_second[$method-$name]+="$rate "
      echo "  $name $method: $rate images/s (load $(load))" >&2
      made=$(find "$out" -maxdepth 1 -name '*.pgm' | wc -l)
      [[ $made == "$n" ]] || die "$method wrote $made of $n files"
    done
    cmp -s "$work/out-batch_j2-$name/img1.pgm" "$work/one-$name/out.pgm" ||
      die "vantor16bit-batch and vantor16bit differ on the $name image"
    rm -rf "$work"/out-*-"$name"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

med() { tr ' ' '\n' <<<"$1" | grep . | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '\nimages per second, median of %d rounds (%d cores)\n\n' "$runs" "$cores"
header="| method"
rule="|---"
for entry in "${sets[@]}"; do
  read -r name columns rows n <<<"$entry"
  header+=" | $n × ${columns}×${rows} | ÷ ideal"
  rule+="|---|---"
done
echo "$header |"
echo "$rule|"
for method in ideal all_cores "${methods[@]}"; do
  row="| $(describe "$method")"
  for entry in "${sets[@]}"; do
    read -r name _ _ _ <<<"$entry"
    rate=$(med "${per_second[$method-$name]}")
    row+=" | $rate | $(ratio "$rate" "$(med "${per_second[ideal-$name]}")")"
  done
  echo "$row |"
done
printf '\none vantor16bit run, ms (median):'
for entry in "${sets[@]}"; do
  read -r name columns rows _ <<<"$entry"
  printf ' %s×%s %s' "$columns" "$rows" "$(med "${one_ms[$name]}")"
done
echo

# host_rows: this machine alone, the test host alone with --transfer, and both, each at -j 2
# on $host_count images of 256 x 256, taking turns within each round. Runs in a subshell of
# its own, which the test library's clean-up (the host's namespaces) ends with.
host_rows() (
  set -- "$build"
  # shellcheck disable=SC1091 # the batch tests' library, read at run time
  source "$root/tests/batch/lib.sh"
  start_host
  local set=$work/private/set method i n=$host_count
  mkdir -p "$set"
  "$build/bench/make_test_image" 256 256 16 >"$work/private/one.pgm"
  # Copies, not links: an archiver sends the data of linked files once.
  for ((i = 1; i <= n; i++)); do cp "$work/private/one.pgm" "$set/img$i.pgm"; done
  printf 'nshost\n' >"$work/host"
  printf ':\nnshost\n' >"$work/both"
  declare -A rates=()
  echo "load average before the host rows: $(cut -d' ' -f1-3 /proc/loadavg)"
  for ((round = 1; round <= runs; round++)); do
    for method in here host both; do
      out=$work/private/out-$method
      rm -rf "$out"
      mkdir -p "$out"
      start=$(now_ns)
      case $method in
        here) vantor16bit-batch -j 2 -o "$out" "$set"/*.pgm >/dev/null ;;
        host) vantor16bit-batch -j 2 --hosts "$work/host" --transfer -o "$out" "$set"/*.pgm >/dev/null ;;
        both) vantor16bit-batch -j 2 --hosts "$work/both" --transfer -o "$out" "$set"/*.pgm >/dev/null ;;
      esac
      end=$(now_ns)
      rates[$method]+="$(awk -v n="$n" -v ns=$((end - start)) 'BEGIN { printf "%.1f", n / (ns / 1e9) }') "
      echo "  256x256 $method: $(tr ' ' '\n' <<<"${rates[$method]}" | grep . | tail -n 1) images/s (load $(cut -d' ' -f1 /proc/loadavg))" >&2
      [[ $(find "$out" -maxdepth 1 -name '*.pgm' | wc -l) == "$n" ]] || die "$method: mirrors missing"
      cmp -s "$out/img1.pgm" "$work/private/out-here/img1.pgm" 2>/dev/null || [[ $method == here ]] ||
        die "$method: the mirror differs from this machine's"
    done
  done
  echo "load average after the host rows: $(cut -d' ' -f1-3 /proc/loadavg)"
  local here_rate
  here_rate=$(tr ' ' '\n' <<<"${rates[here]}" | grep . | median)
  printf '\n%d images of 256 x 256 at -j 2, images per second, median of %d rounds\n\n' "$n" "$runs"
  printf '| where | images/s | ÷ this machine alone |\n|---|---|---|\n'
  for method in here host both; do
    rate=$(tr ' ' '\n' <<<"${rates[$method]}" | grep . | median)
    case $method in
      here) label="this machine" ;;
      host) label="the test host alone, --transfer" ;;
      both) label="this machine and the test host, --transfer" ;;
    esac
    printf '| %s | %s | %s |\n' "$label" "$rate" "$(awk -v a="$rate" -v b="$here_rate" 'BEGIN { printf "%.2f", a / b }')"
  done
)

if ((host_count > 0)); then
  status=0
  host_rows || status=$?
  ((status != 77)) || echo "(second-host rows left out: the test host could not be made here)"
  ((status == 0 || status == 77)) || exit "$status"
fi
