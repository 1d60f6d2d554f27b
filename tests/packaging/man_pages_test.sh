#!/usr/bin/env bash
# Every manual page under DOC_DIR formats without a warning: groff with all warnings on, as
# `man --warnings` runs it, prints nothing to standard error.
set -euo pipefail

usage() {
  echo "usage: man_pages_test.sh DOC_DIR    (exits 77 when groff is missing)"
}

if [[ "${1:-}" == --help ]]; then usage; exit 0; fi
if (($# != 1)); then usage >&2; exit 64; fi
if ! command -v groff >/dev/null; then
  echo "skipped: groff is not installed"
  exit 77
fi

failed=0
for page in "$1"/*.[1-9]; do
  warnings="$(groff -ww -z -man -Tutf8 "$page" 2>&1 >/dev/null)"
  if [[ -n "$warnings" ]]; then
    printf '%s:\n%s\n' "$page" "$warnings"
    failed=1
  fi
done
exit "$failed"
