#!/usr/bin/env bash
# Throughput of vantor16bit-batch, in two parts.
#
# The sets: images per second on three sets of images (16 × 16, 256 × 256 and 550 × 550),
# against the ideal and a floor measured in the same script run. The ideal is every core
# running vantor16bit back to back: the cores divided by the time of one run on the set's
# image, from a loop of runs in one directory. The floor is `cp -r` of the same files, what
# moving the bytes alone costs. With PEERS=1 the ways users mirror many images without the
# batch come too: README's former xargs loop, a one-image-per-job GNU parallel wrapper around
# vantor16bit, and GNU parallel running `pamflip -lr -plain` per image (slow on many images, so
# left out by default). The methods take turns within each round, so a busy spell of the
# machine falls on all of them alike; the table gives medians over the rounds and each
# method's ratio to the ideal. A row beside the ideal runs its loop on every core at once,
# which shows how far the cores slow each other down. A method is a function `method_NAME
# SETDIR OUT` that mirrors (or copies) every image of SETDIR into OUT, with a line in
# `describe`.
#
# The cluster: this machine and a second host, each on a core of its own. The host is the
# batch tests' test host (tests/batch/lib.sh: an sshd in network and mount namespaces of its
# own). How it pins: two cgroup v1 cpusets, one holding the host's sshd, and so everything it
# starts, to CPU 1, the other holding each batch run here (and the ssh it starts) to CPU 0;
# two cpuacct groups beside them count each side's processor time (cpuacct.usage before and
# after each run). Rows, on 600 images of 256 × 256 and 300 of 550 × 550, best of the rounds:
# this machine on one core; on both cores (-j 2, unpinned); --transfer with the host alone and
# with this machine and the host; shared files (images and OUTDIR in a folder the host sees)
# with the host alone and with both; and the bare channel: the bytes of the set through one
# ssh channel to the host and back, with ssh's default cipher and with aes128-gcm@openssh.com.
# Processor time per image is given for each side, and for the host-alone rows and the bare
# channel d and h: this machine's and the host's processor time per image in units of one
# mirror here (the one-core row). Needs root, cgroup v1's cpuset and cpuacct under
# /sys/fs/cgroup and two cores; where they are missing the cluster rows are left out with a
# line that says why.
#
# Against any build (run from this tree; the programs come from DIR, the image generator is
# built here):
#   PROGRAMS=/path/to/build/release PARTS=cluster RUNS=3 bash bench/batch_throughput.sh
set -euo pipefail

usage() {
  cat <<'EOT'
usage: bench/batch_throughput.sh [--help]

Environment: PARTS (what to run: "sets", "cluster" or both, the default), PROGRAMS (a build
directory holding vantor16bit, vantor16bit-batch and vantor16bit-batch-worker to measure; by
default those of BUILD_DIR, built from this tree), BUILD_DIR (default build/bench), RUNS
(rounds, default 3), SMALL_COUNT (images of 16 x 16, default 1000), MEDIUM_COUNT (256 x 256,
default 1000), LARGE_COUNT (550 x 550, default 300), ONE_RUNS (runs of the tool in the loop that
times one run, per set and round, default 100), PEERS (1 adds the xargs loop, the
one-image-per-job wrapper and pamflip), CLUSTER_MEDIUM (images of 256 x 256 in the cluster
rows, default 600), CLUSTER_LARGE (550 x 550, default 300), HOST_SLOTS (job slots on the test
host, default 2).

The cluster rows need root, cgroup v1 cpuset and cpuacct, and two cores.
EOT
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
parts=${PARTS:-sets cluster}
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
if [[ -n ${PROGRAMS-} ]]; then
  cmake --build "$build" -j 2 --target make_test_image >/dev/null
  programs=$(cd "$PROGRAMS" && pwd)
else
  cmake --build "$build" -j 2 --target vantor16bit vantor16bit-batch-worker make_test_image \
    >/dev/null
  programs=$build
fi
for program in vantor16bit vantor16bit-batch vantor16bit-batch-worker; do
  [[ -x $programs/$program ]] || die "no $program in $programs"
done
export PATH="$programs:$PATH"
echo "programs: $programs"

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
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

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

# run_sets: the sets' rounds and their table.
run_sets() {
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
}

# --- The cluster --------------------------------------------------------------------------
cgroups=/sys/fs/cgroup
group=vantor16bit-bench.$$

# make_groups: the cpusets and cpuacct groups of this machine's side ("here") and the host's;
# fails, saying why, where they cannot be made.
make_groups() {
  local side mems
  if [[ $(id -u) != 0 ]]; then echo "not root"; return 1; fi
  if ((cores < 2)); then echo "fewer than two cores"; return 1; fi
  if [[ ! -w $cgroups/cpuset/cgroup.procs || ! -r $cgroups/cpuacct/cpuacct.usage ]]; then
    echo "no cgroup v1 cpuset and cpuacct under $cgroups"
    return 1
  fi
  mems=$(cat "$cgroups/cpuset/cpuset.mems")
  for side in here host; do
    mkdir "$cgroups/cpuset/$group-$side" "$cgroups/cpuacct/$group-$side" ||
      { echo "cannot make a cgroup"; return 1; }
    echo "$mems" >"$cgroups/cpuset/$group-$side/cpuset.mems"
  done
  echo 0 >"$cgroups/cpuset/$group-here/cpuset.cpus"
  echo 1 >"$cgroups/cpuset/$group-host/cpuset.cpus"
}

# remove_groups: moves what is left in the groups back to the root groups, then removes them.
remove_groups() {
  local dir pid
  for dir in "$cgroups"/{cpuset,cpuacct}/"$group"-*; do
    [[ -d $dir ]] || continue
    while read -r pid; do echo "$pid" >"${dir%/*}/cgroup.procs" 2>/dev/null || true; done \
      <"$dir/cgroup.procs"
    rmdir "$dir" 2>/dev/null || echo "batch_throughput: cannot remove $dir" >&2
  done
}

# join SIDE PID PIN: puts PID in SIDE's cpuacct group and, when PIN is 1, in its cpuset.
join() {
  echo "$2" >"$cgroups/cpuacct/$group-$1/cgroup.procs"
  if (($3)); then echo "$2" >"$cgroups/cpuset/$group-$1/cgroup.procs"; fi
}

usage_ns() { cat "$cgroups/cpuacct/$group-$1/cpuacct.usage"; }

# cluster_rows: the test host started and pinned, then every row on both sets, the rows taking
# turns within each round. In a subshell of its own, whose exit (the test library's clean-up,
# then the groups') ends the host and removes the groups.
cluster_rows() (
  local why
  if ! why=$(make_groups); then
    remove_groups
    echo "(cluster rows left out: cgroups cannot be made here: $why)"
    return 0
  fi
  local generator=$build/bench/make_test_image
  set -- "$programs"
  # shellcheck disable=SC1091 # the batch tests' library, read at run time
  source "$root/tests/batch/lib.sh"
  trap 'cleanup; remove_groups' EXIT
  start_host
  local pid
  # shellcheck disable=SC2154 # host_ns is set by start_host
  for pid in $(ip netns pids "$host_ns"); do join host "$pid" 1; done
  local ssh_words
  read -ra ssh_words <<<"$PARALLEL_SSH"
  printf '%s/nshost\n' "${HOST_SLOTS:-2}" >"$work/host"
  printf '1/:\n%s/nshost\n' "${HOST_SLOTS:-2}" >"$work/both"
  # The --transfer rows read the images from a folder the host cannot see, the shared-file rows
  # from one it sees as this machine does.
  local entry name columns rows n i images count
  local cluster_sets=("medium 256 256 ${CLUSTER_MEDIUM:-600}" "large 550 550 ${CLUSTER_LARGE:-300}")
  for entry in "${cluster_sets[@]}"; do
    read -r name columns rows n <<<"$entry"
    echo "generating $n images of $columns x $rows for the cluster rows ..." >&2
    mkdir -p "$work/private/$name" "$work/shared/$name"
    "$generator" "$columns" "$rows" 16 >"$work/private/$name.pgm"
    cp "$work/private/$name.pgm" "$work/shared/$name.pgm"
    for ((i = 1; i <= n; i++)); do
      ln "$work/private/$name.pgm" "$work/private/$name/img$i.pgm"
      ln "$work/shared/$name.pgm" "$work/shared/$name/img$i.pgm"
    done
  done

  # The *_start methods mirror the set's first image alone: what a batch costs before its
  # images do. A row's processor time less its start's, over the images after the first, is
  # what each further image costs: from it, how many hosts one core of this machine feeds.
  local methods=(one both_cores transfer_host transfer_both shared_host shared_both
    channel_default channel_aes one_start transfer_start shared_start)
  declare -A rate=() here_ms=() host_ms=()
  local round method set out start end here_before host_before seconds
  echo "load average before the cluster rows: $(cut -d' ' -f1-3 /proc/loadavg)"
  for ((round = 1; round <= runs; round++)); do
    echo "cluster round $round of $runs ..." >&2
    for entry in "${cluster_sets[@]}"; do
      read -r name _ _ n <<<"$entry"
      for method in "${methods[@]}"; do
        case $method in
          shared_*) set=$work/shared/$name out=$work/shared/out ;;
          *) set=$work/private/$name out=$work/private/out ;;
        esac
        images=("$set"/*.pgm)
        count=$n
        if [[ $method == *_start ]]; then images=("$set/img1.pgm") count=1; fi
        rm -rf "$out"
        mkdir -p "$out"
        sync
        here_before=$(usage_ns here)
        host_before=$(usage_ns host)
        start=$(now_ns)
        (
          pin=1
          [[ $method != both_cores ]] || pin=0
          join here "$BASHPID" "$pin"
          case $method in
            one | one_start) vantor16bit-batch -j 1 -o "$out" "${images[@]}" ;;
            both_cores) vantor16bit-batch -j 2 -o "$out" "${images[@]}" ;;
            transfer_host | transfer_start)
              vantor16bit-batch --hosts "$work/host" --transfer -o "$out" "${images[@]}"
              ;;
            transfer_both) vantor16bit-batch --hosts "$work/both" --transfer -o "$out" "${images[@]}" ;;
            shared_host | shared_start) vantor16bit-batch --hosts "$work/host" -o "$out" "${images[@]}" ;;
            shared_both) vantor16bit-batch --hosts "$work/both" -o "$out" "${images[@]}" ;;
            channel_default) cat "${images[@]}" | "${ssh_words[@]}" nshost cat >/dev/null ;;
            channel_aes)
              cat "${images[@]}" | "${ssh_words[@]}" -c aes128-gcm@openssh.com nshost cat >/dev/null
              ;;
          esac
        ) >/dev/null
        end=$(now_ns)
        seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }')
        rate[$method-$name]+="$(awk -v n="$count" -v s="$seconds" 'BEGIN { printf "%.1f", n / s }') "
        here_ms[$method-$name]+="$(awk -v n="$count" -v ns=$(($(usage_ns here) - here_before)) 'BEGIN { printf "%.3f", ns / n / 1e6 }') "
        host_ms[$method-$name]+="$(awk -v n="$count" -v ns=$(($(usage_ns host) - host_before)) 'BEGIN { printf "%.3f", ns / n / 1e6 }') "
        echo "  $name $method: $seconds s (load $(load))" >&2
        if [[ $method != channel_* ]]; then
          [[ $(find "$out" -maxdepth 1 -name '*.pgm' | wc -l) == "$count" ]] ||
            die "$method: mirrors missing"
          if [[ $method == one ]]; then
            cp "$out/img1.pgm" "$work/mirror-$name.pgm"
          else
            cmp -s "$out/img$count.pgm" "$work/mirror-$name.pgm" ||
              die "$method: the mirror differs from this machine's"
          fi
        fi
        rm -rf "$out"
      done
    done
  done
  echo "load average after the cluster rows: $(cut -d' ' -f1-3 /proc/loadavg)"

  local mirror row d h
  best() { tr ' ' '\n' <<<"$1" | grep . | sort -g | tail -n 1; }
  least() { tr ' ' '\n' <<<"$1" | grep . | sort -g | head -n 1; }
  # further_rows NAME N: for the rows with a start run, the set's first image alone and what each
  # image after it costs: processor time here and on the host per further image (the row's least
  # time less its start's least, over N - 1 images), d and h from those in units of a further
  # mirror here, and how many hosts one core of this machine feeds at that rate (a further mirror
  # here ÷ this machine's time per further image the host mirrors). Uses the arrays above.
  further_rows() {
    local name=$1 n=$2 method here host mirror
    # further SIDE METHOD START: ms per further image on SIDE (here or host).
    further() {
      local -n side=${1}_ms
      awk -v n="$n" -v all="$(least "${side[$2-$name]}")" -v start="$(least "${side[$3-$name]}")" \
        'BEGIN { printf "%.3f", (all * n - start) / (n - 1) }'
    }
    mirror=$(further here one one_start)
    printf '\nThe start (the first image alone) and each further image of the %s set:\n\n' "$name"
    echo "| | start: s, ms here / on the host | ms per further image here / on the host | d | h | hosts one core feeds |"
    echo "|---|---|---|---|---|---|"
    for method in one transfer shared; do
      local row=$method
      [[ $method == one ]] || row=${method}_host
      here=$(further here "$row" "${method}_start")
      host=$(further host "$row" "${method}_start")
      printf '| %s | %s, %s / %s | %s / %s | ' "$(describe_cluster "$row")" \
        "$(awk -v r="$(best "${rate[${method}_start-$name]}")" 'BEGIN { printf "%.2f", 1 / r }')" \
        "$(least "${here_ms[${method}_start-$name]}")" "$(least "${host_ms[${method}_start-$name]}")" \
        "$here" "$host"
      if [[ $method == one ]]; then
        echo "– | – | – |"
      else
        echo "$(ratio "$here" "$mirror") | $(ratio "$host" "$mirror") | $(ratio "$mirror" "$here") |"
      fi
    done
  }
  for entry in "${cluster_sets[@]}"; do
    read -r name columns rows n <<<"$entry"
    mirror=$(least "${here_ms[one-$name]}")
    printf '\n%d images of %d × %d: images/s best of %d rounds, processor time the least\n\n' \
      "$n" "$columns" "$rows" "$runs"
    echo "| | images/s | ÷ this machine on one core | ms per image here / on the host | d | h |"
    echo "|---|---|---|---|---|---|"
    for method in "${methods[@]}"; do
      [[ $method != *_start ]] || continue
      d=–
      h=–
      case $method in
        transfer_host | shared_host | channel_*)
          d=$(ratio "$(least "${here_ms[$method-$name]}")" "$mirror")
          h=$(ratio "$(least "${host_ms[$method-$name]}")" "$mirror")
          ;;
      esac
      row="| $(describe_cluster "$method") | $(best "${rate[$method-$name]}")"
      row+=" | $(ratio "$(best "${rate[$method-$name]}")" "$(best "${rate[one-$name]}")")"
      row+=" | $(least "${here_ms[$method-$name]}") / $(least "${host_ms[$method-$name]}")"
      echo "$row | $d | $h |"
    done
    further_rows "$name" "$n"
  done
  printf '\nOne mirror here (the one-core row): '
  for entry in "${cluster_sets[@]}"; do
    read -r name columns rows _ <<<"$entry"
    printf '%s×%s %s ms  ' "$columns" "$rows" "$(least "${here_ms[one-$name]}")"
  done
  echo
)

describe_cluster() {
  case $1 in
    one) echo "this machine, one core (\`-j 1\`, CPU 0)" ;;
    both_cores) echo "this machine, both cores (\`-j 2\`, unpinned)" ;;
    transfer_host) echo "\`--transfer\`, the host alone (${HOST_SLOTS:-2} slots, CPU 1)" ;;
    transfer_both) echo "\`--transfer\`, this machine and the host" ;;
    shared_host) echo "shared files, the host alone" ;;
    shared_both) echo "shared files, this machine and the host" ;;
    channel_default) echo "bare channel there and back, ssh's default cipher" ;;
    channel_aes) echo "bare channel there and back, aes128-gcm@openssh.com" ;;
  esac
}

if [[ " $parts " == *" sets "* ]]; then run_sets; fi
if [[ " $parts " == *" cluster "* ]]; then
  status=0
  cluster_rows || status=$?
  ((status != 77)) || echo "(cluster rows left out: the test host could not be made here)"
  ((status == 0 || status == 77)) || exit "$status"
fi
