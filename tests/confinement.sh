#!/bin/sh
# confinement.sh SOURCE TREE: the tests of TREE, run as root through tests/confined the way
# `make check` runs them, can write nothing of the machine's. The source tree refuses a new file
# as a read-only file system; every mount a path reaches is read-only but the kernel's own, build/
# and the private folders; the markers tests/confined left in the real /tmp, /var/tmp and
# /dev/shm are not to be seen; TREE, build/ and the private folders take new files. Where the
# tests run unconfined (without root) it says why and exits 77 (skipped).
set -eu
src=$(cd "$1" && pwd -P) tree=$2
failures=0
ok() { echo "confinement: ok: $*"; }
fail() { echo "confinement: FAILED: $*"; failures=$((failures + 1)); }

if [ -z "${CONFINED_OUTSIDE_MARKERS+set}" ]; then
  status=$("$src/tests/confined" --status)
  case $status in
    unconfined:*) echo "confinement: skipped: ${status#unconfined: }"; exit 77 ;;
  esac
  echo "confinement: FAILED: root runs these tests unconfined; run them through tests/confined"
  exit 1
fi

# Writing into the checkout outside build/.
for dir in "$src" "$src/.git"; do
  [ -d "$dir" ] || continue
  if err=$(mktemp "$dir/.confinement.XXXXXX" 2>&1); then
    rm -f "$err"
    fail "a file could be made in $dir"
  else
    case $err in
      *"Read-only file system"*) ok "$dir is read-only" ;;
      *) fail "making a file in $dir failed otherwise than read-only: $err" ;;
    esac
  fi
done

# Every mount point, with the type of what was mounted there last, which a path reaches.
# Writable may be: the kernel's own file systems, build/ and the private folders with whatever
# the tests mount below them.
writable_may_be() {
  case $2 in proc|sysfs|devtmpfs|devpts|mqueue|hugetlbfs|autofs) return 0 ;; esac
  case $1 in
    /proc|/sys|/dev|"$src/build"|"$src/build"/*|/tmp|/tmp/*|/var/tmp|/var/tmp/*|/dev/shm) return 0 ;;
  esac
  return 1
}
checked=0
while IFS=$(printf '\t') read -r type point; do
  writable_may_be "$point" "$type" && continue
  [ -d "$point" ] || [ -f "$point" ] || continue
  checked=$((checked + 1))
  if [ -w "$point" ]; then fail "the mount on $point ($type) is writable"; fi
done <<EOF
$(awk '
  function decode(s,   out, i, c) {
    out = ""
    while ((i = index(s, "\\")) > 0) {
      c = substr(s, i + 1, 3)
      out = out substr(s, 1, i - 1) sprintf("%c", substr(c, 1, 1) * 64 + substr(c, 2, 1) * 8 + substr(c, 3, 1))
      s = substr(s, i + 4)
    }
    return out s
  }
  {
    for (f = 7; f < NF && $f != "-"; f++) ;
    p = decode($5)
    if (!(p in type)) order[++n] = p
    type[p] = $(f + 1)
  }
  END { for (k = 1; k <= n; k++) printf "%s\t%s\n", type[order[k]], order[k] }' /proc/self/mountinfo)
EOF
[ "$checked" -gt 0 ] || fail "no mount to check (/ at least should be one)"
if [ "$failures" -eq 0 ]; then ok "the $checked other mount points are read-only"; fi

# The machine's own private folders stay outside.
for marker in $CONFINED_OUTSIDE_MARKERS; do
  if [ -e "$marker" ]; then fail "$marker of the real ${marker%/*} is visible"; else ok "the real ${marker%/*} is out of sight"; fi
done
[ -n "$CONFINED_OUTSIDE_MARKERS" ] || fail "tests/confined left no marker in a real /tmp"

# What the tests write to.
for dir in "$tree" "$src/build" /tmp /var/tmp /dev/shm; do
  [ -d "$dir" ] || continue
  if probe=$(mktemp "$dir/.confinement.XXXXXX"); then
    rm -f "$probe"
    ok "$dir is writable"
  else
    fail "$dir is not writable"
  fi
done

[ "$failures" -eq 0 ] || { echo "confinement: $failures check(s) failed"; exit 1; }
