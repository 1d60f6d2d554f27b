#!/usr/bin/env bash
# Throughput of vantor16bit-batch in images per second, against the ways users mirror many
# images without it: README's hand-written xargs loop, a one-image-per-job GNU parallel wrapper
# around vantor16bit, and GNU parallel running `pamflip -lr -plain` per image. The methods take
# turns within each round, so a busy spell of the machine falls on all of them alike; the table
# gives medians over the rounds and the ratio to the xargs loop, and the load average is
# printed before and after.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: bench/batch_throughput.sh [--help]

Environment: COUNT (images of 550 x 550, default 1000), SMALL_COUNT (images of 16 x 16,
default 1000), RUNS (rounds, default 3), BUILD_DIR (default build/bench), HOST_COUNT (images
of 256 x 256 for the second-host rows, default 300; 0 leaves them out).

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
count=${COUNT:-1000}
small_count=${SMALL_COUNT:-1000}
runs=${RUNS:-3}
host_count=${HOST_COUNT:-300}
build_dir=${BUILD_DIR:-build/bench}
command -v parallel >/dev/null || die "GNU parallel is missing (Debian package parallel)"
command -v pamflip >/dev/null || die "pamflip is missing (Debian package netpbm)"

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

# run_method METHOD SET OUT: mirrors every image of SET into OUT.
run_method() {
  local method=$1 set=$work/$2 out=$3
  export OUT=$out
  case $method in
    batch-j1) vantor16bit-batch -j 1 -o "$out" "$set"/*.pgm >/dev/null ;;
    batch-j2) vantor16bit-batch -j 2 -o "$out" "$set"/*.pgm >/dev/null ;;
    xargs)
      # README's loop as it stands: a directory and a parameter file per image, then the runs.
      local image name
      mkdir -p "$out/work"
      for image in "$set"/*.pgm; do
        name=$(basename "$image" .pgm)
        mkdir -p "$out/work/$name"
        printf "'../../../%s/%s'\n'../../%s'\n" "$2" "$name" "$name" >"$out/work/$name/vantor.par"
      done
      # shellcheck disable=SC2016 # expanded by the shell of each run
      (cd "$out" && find work -mindepth 1 -maxdepth 1 -printf '%f\n' | xargs -P 2 -I{} \
        sh -c 'cd "work/$1" && vantor16bit > log 2>&1 || echo "$1 failed, see work/$1/log"' sh {})
      ;;
    wrapper)
      # shellcheck disable=SC2016 # expanded by the shell of each job
      parallel --will-cite -j 2 'd=$(mktemp -d) && ln -s {} "$d/in.pgm" &&
        printf "in\nout\n" >"$d/vantor.par" && (cd "$d" && vantor16bit >/dev/null) &&
        mv "$d/out.pgm" "$OUT"/{/}; rm -rf "$d"' ::: "$set"/*.pgm
      ;;
    pamflip)
      # shellcheck disable=SC2016 # expanded by the shell of each job
      parallel --will-cite -j 2 'pamflip -lr -plain {} >"$OUT"/{/}' ::: "$set"/*.pgm ;;
  esac
}

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "generating $count images of 550 x 550 and $small_count of 16 x 16 ..." >&2
make_set large 550 550 "$count"
make_set small 16 16 "$small_count"
declare -A per_second
large_methods=(batch-j2 xargs batch-j1 pamflip wrapper)
small_methods=(batch-j2 xargs wrapper)
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= runs; round++)); do
  echo "round $round of $runs ..." >&2
  for set in large small; do
    if [[ $set == large ]]; then methods=("${large_methods[@]}"); n=$count; else
      methods=("${small_methods[@]}"); n=$small_count; fi
    for method in "${methods[@]}"; do
      out=$work/out-$method-$set
      rm -rf "$out"
      mkdir -p "$out"
      sync
      start=$(now_ns)
      run_method "$method" "$set" "$out"
      end=$(now_ns)
      rate=$(awk -v n="$n" -v ns=$((end - start)) 'BEGIN { printf "%.1f", n / (ns / 1e9) }')
      per_second[$method-$set]+="$rate "
      echo "  $set $method: $rate images/s (load $(cut -d' ' -f1 /proc/loadavg))" >&2
      [[ $(find "$out" -maxdepth 1 -name '*.pgm' | wc -l) == "$n" ]] ||
        die "$method wrote $(find "$out" -maxdepth 1 -name '*.pgm' | wc -l) of $n mirrors"
    done
    cmp -s "$work/out-batch-j2-$set/img1.pgm" "$work/out-xargs-$set/img1.pgm" ||
      die "vantor16bit-batch and the xargs loop differ on $set images"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

med() { tr ' ' '\n' <<<"${per_second[$1]}" | grep . | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '\nimages per second, median of %d rounds (2 cores)\n\n' "$runs"
printf '| method | %d × 550×550 | ÷ xargs | %d × 16×16 | ÷ xargs | ÷ wrapper |\n' "$count" \
  "$small_count"
printf '|---|---|---|---|---|---|\n'
for method in "${large_methods[@]}"; do
  large=$(med "$method-large")
  row="| $method | $large | $(ratio "$large" "$(med xargs-large)")"
  if [[ -n ${per_second[$method-small]-} ]]; then
    small=$(med "$method-small")
    row+=" | $small | $(ratio "$small" "$(med xargs-small)") | $(ratio "$small" "$(med wrapper-small)") |"
  else
    row+=" | - | - | - |"
  fi
  echo "$row"
done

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
