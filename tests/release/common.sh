# Sourced by the release tests: a scratch folder removed on exit, a plain
# environment for the nested make, and the bookkeeping of failed checks.
set -euo pipefail
# The make that runs ctest must not hand its jobserver or options down.
unset MAKEFLAGS MFLAGS MAKELEVEL DESTDIR PREFIX DIST SOURCE_DATE_EPOCH
export LC_ALL=C
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_same WHAT EXPECTED ACTUAL
expect_same() {
  [ "$2" = "$3" ] && return
  fail "$1"
  diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/    /' >&2 || true
}

# run_make DIR ARGS...: make as a user runs it, from the top of DIR.
run_make() {
  (cd "$1" && shift && make "$@")
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
