# shellcheck shell=bash
# The smoke run's result table, sourced by scripts/macos-smoke.sh (bash 3.2). Every check records
# one row and the run carries on, whatever failed before it; the table is printed when the script
# ends, however it ends.
#
#   record NAME PASS|FAIL [DETAIL]   one row
#   print_table                      every row, then the counts; returns 1 when a row failed

smoke_rows=""
smoke_failed=0
smoke_passed=0

record() {  # NAME PASS|FAIL [DETAIL]
  smoke_rows="$smoke_rows$(printf '%-44s %-4s %s' "$1" "$2" "${3:-}")
"
  if [ "$2" = PASS ]; then
    smoke_passed=$((smoke_passed + 1))
  else
    smoke_failed=$((smoke_failed + 1))
  fi
}

print_table() {
  echo "== results"
  printf '%-44s %-4s %s\n' "CHECK" "" "DETAIL"
  printf '%s' "$smoke_rows"
  echo "== $smoke_passed passed, $smoke_failed failed"
  [ "$smoke_failed" -eq 0 ]
}
