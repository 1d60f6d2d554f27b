#!/usr/bin/env bash
# Sums up the test runs of `make check` in one line: the number of tests of each part and, for
# the tests a part skipped, the reason each gave. Reads the log ctest keeps of its last run.
set -euo pipefail

usage() {
  cat <<'USAGE'
usage: check_summary.sh NAME=BUILD_DIR...
Prints one line over the last ctest run in each BUILD_DIR, e.g.
  all tests passed: 432 release, 432 sanitizer (2 skipped: why), 4 fuzz
USAGE
}

die() {
  printf 'check_summary.sh: %s\n' "$*" >&2
  exit 1
}

if [[ "${1:-}" == --help ]]; then
  usage
  exit 0
fi
if (($# == 0)); then
  usage >&2
  exit 64
fi

# Prints "<tests> <skipped>" and then one line per distinct skip reason, "<count> <reason>".
summarize_log() {
  awk '
    /^[0-9]+\/[0-9]+ Testing: / { tests++; name = $3 }
    /: Skipped$/ {
      skipped++
      reason = ""
      if ((getline line) > 0 && line !~ /^\[  SKIPPED \]/) reason = line
      if (reason == "") reason = name
      if (!(reason in count)) order[++reasons] = reason
      count[reason]++
    }
    END {
      print tests + 0, skipped + 0
      for (i = 1; i <= reasons; i++) print count[order[i]], order[i]
    }
  ' "$1"
}

parts=()
for argument in "$@"; do
  [[ "$argument" == *=* ]] || { usage >&2; exit 64; }
  label="${argument%%=*}"
  log="${argument#*=}/Testing/Temporary/LastTest.log"
  [[ -f "$log" ]] || die "no test log at $log: run the tests first"
  {
    read -r tests skipped
    part="$tests $label"
    if ((skipped > 0)); then
      why=()
      while read -r times reason; do
        if ((times > 1)); then why+=("$reason (${times}x)"); else why+=("$reason"); fi
      done
      joined="$(printf '%s; ' "${why[@]}")"
      part+=" ($skipped skipped: ${joined%; })"
    fi
  } < <(summarize_log "$log")
  parts+=("$part")
done

joined="$(printf '%s, ' "${parts[@]}")"
printf 'all tests passed: %s\n' "${joined%, }"
