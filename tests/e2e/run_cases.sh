#!/usr/bin/env bash
# End-to-end runner: runs the built tool once per case folder, each in a fresh temporary
# directory, and compares what it printed, its exit status and the files it left, byte for byte.
#
# Usage: run_cases.sh <binary> <cases dir> [name pattern]
#
# A case is a folder. Every file in it is copied into the run directory, except these:
#   expected-stdout    what standard output must hold (absent: must be empty)
#   expected-stderr    what standard error must hold (absent: must be empty)
#   expected-status    the exit status, a number (absent: 0)
#   expected-files/    each file under it must exist at the same relative path in the run
#                      directory, with exactly these bytes
#   expected-absent    names, one a line, that must not exist after the run
#   setup.sh           run with bash in the run directory before the tool (to make symlinks,
#                      read-only files, generated images); exit status 77 skips the case and
#                      its first output line says why
#   check.sh           run with bash in the run directory after the tool; must exit 0 (for
#                      outputs too large to keep as expected files)
#   teardown.sh        run with bash in the run directory after everything else, also when
#                      the case failed or was skipped (to undo what setup.sh did outside the
#                      directory, such as a mount)
#   args               the tool's arguments, one a line (absent: none)
#   stdin              holds the name of a file of the run directory to use as standard input
#                      (absent: /dev/null)
#   redirect           bash redirections added after the tool's own, one line (">&-" closes
#                      standard output, "2>in.pgm" sends standard error into a file of the run
#                      directory); a redirected stream that is not captured must stay empty
#                      in expected-stdout or expected-stderr
#   run-as-nobody      marker: run the tool as an unprivileged user (uid and gid 65534 through
#                      setpriv when the runner is root), so that file permissions bind it
#   about              what the case is for, in words; not used by the runner
# setup.sh, check.sh and teardown.sh find shared helpers in the folder named by $E2E_LIB.
#
# E2E_WRAPPER, when set, is a command the tool runs under, split at blanks (for example
# "valgrind --tool=memcheck -q --error-exitcode=99"); a wrapper that reports a fault must make
# the case fail through the exit status or standard error.
set -u

if (($# < 2)); then
  echo "usage: $0 <binary> <cases dir> [name pattern]" >&2
  exit 2
fi
binary=$(realpath "$1")
cases=$(realpath "$2")
pattern=${3:-*}
read -r -a wrapper <<<"${E2E_WRAPPER-}"

export E2E_LIB
E2E_LIB=$(dirname "$(realpath "$0")")/lib

passed=0
failed=0
skipped=0
failures=()

is_control_file() {
  case "$1" in
    expected-stdout | expected-stderr | expected-status | expected-files | expected-absent | \
      setup.sh | check.sh | teardown.sh | args | stdin | redirect | run-as-nobody | about) return 0 ;;
  esac
  return 1
}

# Compares one actual file with its expected content; prints a diff when they differ.
compare() {
  local what=$1 expected=$2 actual=$3
  if ! cmp -s "$expected" "$actual"; then
    echo "  $what differs (--- expected, +++ actual):"
    diff -u --text "$expected" "$actual" | sed -n '3,40p' | sed 's/^/    /'
    return 1
  fi
}

tear_down() {
  [[ -f $1/teardown.sh ]] && (cd "$2" && bash "$1/teardown.sh" >/dev/null 2>&1)
  return 0
}

# Runs one case; prints its problems; returns 0 pass, 1 fail, 77 skip.
run_case() {
  local dir=$1 run captures status ok=0
  run=$(mktemp -d) || return 1
  captures=$(mktemp -d) || return 1
  trap 'tear_down "$dir" "$run"; rm -rf "$run" "$captures"' RETURN

  local entry name
  for entry in "$dir"/* "$dir"/.[!.]*; do
    [[ -e $entry || -L $entry ]] || continue
    name=${entry##*/}
    is_control_file "$name" || cp -a "$entry" "$run/"
  done

  if [[ -f $dir/setup.sh ]]; then
    local setup_out
    setup_out=$(cd "$run" && bash "$dir/setup.sh" 2>&1)
    status=$?
    if ((status == 77)); then
      echo "  ${setup_out%%$'\n'*}"
      return 77
    elif ((status != 0)); then
      echo "  setup.sh failed ($status): $setup_out"
      return 1
    fi
  fi

  local input=/dev/null
  [[ -f $dir/stdin ]] && input=$run/$(head -n 1 "$dir/stdin")

  local -a prefix=()
  if [[ -e $dir/run-as-nobody ]] && ((EUID == 0)); then
    if ! command -v setpriv >/dev/null; then
      echo "  setpriv is missing; cannot drop root"
      return 77
    fi
    chown -R 65534:65534 "$run"
    chmod 755 "$run"
    prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi

  local -a args=()
  [[ -f $dir/args ]] && mapfile -t args <"$dir/args"

  local redirect=
  [[ -f $dir/redirect ]] && redirect=$(head -n 1 "$dir/redirect")
  (cd "$run" && eval '"${prefix[@]}" "${wrapper[@]}" "$binary" "${args[@]}" <"$input" >"$captures/stdout" 2>"$captures/stderr"' \
    "$redirect")
  status=$?

  local expected_status=0
  [[ -f $dir/expected-status ]] && expected_status=$(tr -d ' \n' <"$dir/expected-status")
  if [[ $status != "$expected_status" ]]; then
    echo "  exit status $status, expected $expected_status"
    ok=1
  fi

  local stream
  for stream in stdout stderr; do
    local expected=$dir/expected-$stream
    [[ -f $expected ]] || expected=/dev/null
    compare "$stream" "$expected" "$captures/$stream" || ok=1
  done

  if [[ -d $dir/expected-files ]]; then
    local file
    while IFS= read -r -d '' file; do
      name=${file#"$dir"/expected-files/}
      if [[ ! -f $run/$name ]]; then
        echo "  $name was not written"
        ok=1
      else
        compare "$name" "$file" "$run/$name" || ok=1
      fi
    done < <(find "$dir/expected-files" -type f -print0)
  fi

  if [[ -f $dir/expected-absent ]]; then
    while IFS= read -r name; do
      [[ -n $name ]] || continue
      if [[ -e $run/$name || -L $run/$name ]]; then
        echo "  $name exists but must not"
        ok=1
      fi
    done <"$dir/expected-absent"
  fi

  if [[ -f $dir/check.sh ]]; then
    local check_out
    if ! check_out=$(cd "$run" && bash "$dir/check.sh" 2>&1); then
      echo "  check.sh failed: $check_out" | head -n 20
      ok=1
    fi
  fi
  return $ok
}

for dir in "$cases"/$pattern/; do
  [[ -d $dir ]] || continue
  dir=${dir%/}
  name=${dir##*/}
  report=$(run_case "$dir")
  case $? in
    0)
      passed=$((passed + 1))
      echo "PASS $name"
      ;;
    77)
      skipped=$((skipped + 1))
      echo "SKIP $name"
      [[ -n $report ]] && echo "$report"
      ;;
    *)
      failed=$((failed + 1))
      failures+=("$name")
      echo "FAIL $name"
      [[ -n $report ]] && echo "$report"
      ;;
  esac
done

echo "e2e: $passed passed, $failed failed, $skipped skipped"
((failed == 0 && passed + skipped > 0)) || {
  ((failed)) && echo "failed: ${failures[*]}"
  exit 1
}
