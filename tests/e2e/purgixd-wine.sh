#!/usr/bin/env bash
# purgixd-wine.sh [--disks] TESTS.exe PURGIXD.exe [GTEST ARGS...]
#
# Runs the Windows tests of purgixd under Wine with the drives they expect
# (see purgixd-wine-support.h): scratch folders, Unix links that only the
# host can make (Wine has no working CreateSymbolicLink), and, as root,
# small tmpfs mounts for -disk, so that free-space wiping never meets one of
# the machine's own disks. Afterwards the link targets are compared with a
# copy taken before: a Windows program could not tell if one was changed
# behind a link.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# With --disks the run is of the cases that need the tmpfs drives; without
# them it exits with 77, which CTest counts as skipped.
need_disks=
if [ "${1:-}" = --disks ]; then need_disks=1; shift; fi
[ $# -ge 2 ] || { echo "usage: purgixd-wine.sh [--disks] TESTS.exe PURGIXD.exe [GTEST ARGS...]" >&2; exit 2; }
tests_exe=$1
purgixd_exe=$2
shift 2

root=$(mktemp -d "${TMPDIR:-/tmp}/purgixd-wine.XXXXXX")
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" || true; done
  rm -rf "$root"
}
trap cleanup EXIT

# The link targets; the tests know their contents as "link target NAME".
target() { printf 'link target %s\n' "$(basename "$1")" > "$1"; }
mkdir -p "$root/h/dir" "$root/h/empty"
for name in file-target.txt folder-target.txt all-target.txt tip-target.txt dosio-target.txt; do
  target "$root/h/$name"
done
target "$root/h/dir/keep.txt"
cp -a "$root/h" "$root/h.before"

drives=(--drive "E=$root/e" --drive "H=$root/h")
for letter in g i j k p; do
  mkdir -p "$root/$letter"
  drives+=(--drive "${letter^^}=$root/$letter")
done

mkdir -p "$root/e/links-file" "$root/e/links-folder/sub" "$root/e/links-dosio"
printf 'real\n' > "$root/e/links-file/real.txt"
ln -s "$root/h/file-target.txt" "$root/e/links-file/target.txt"
printf 'real\n' > "$root/e/links-folder/real.txt"
printf 'xxxx\n' > "$root/e/links-folder/sub/x.txt"
ln -s "$root/h/folder-target.txt" "$root/e/links-folder/target.txt"
ln -s "$root/h/dir" "$root/e/links-folder/dir"
ln -s "$root/h/empty" "$root/e/links-folder/empty"
printf 'real\n' > "$root/e/links-dosio/real.txt"
ln -s "$root/h/dosio-target.txt" "$root/e/links-dosio/file.txt"
ln -s "$root/h/dir" "$root/e/links-dosio/dir"
ln -s "$root/h/empty" "$root/e/links-dosio/empty"
# A Unix name holding a backslash, which no Windows name may hold: read as
# a path it would name the file beside its folder.
mkdir -p "$root/e/unix-names/inner"
printf 'outside\n' > "$root/e/unix-names/victim.txt"
printf 'hostile\n' > "$root/e/unix-names/inner/..\\victim.txt"
ln -s "$root/h/all-target.txt" "$root/g/outfile.txt"
ln -s "$root/h/dir" "$root/g/outdir"

disks=
for letter in l m n o r s; do
  mkdir -p "$root/$letter"
  if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=2m,mode=0755 purgixd-test "$root/$letter"; then
    mounts+=("$root/$letter")
    drives+=(--drive "${letter^^}=$root/$letter")
    disks+=${letter^^}
  fi
done
if [ -n "$disks" ]; then
  ln -s "$root/h/tip-target.txt" "$root/l/link.txt"
elif [ -n "$need_disks" ]; then
  echo "purgixd-wine: skipped: the -disk cases need small tmpfs drives, and mounting one needs root"
  exit 77
fi

set +e
PURGIXD_TEST_DISKS=$disks "$here/wine-run" --copy "$purgixd_exe" "${drives[@]}" -- "$tests_exe" "$@"
rc=$?
set -e

# The reports the Reports cases left, checked where Python and the schema are.
if [ -d "$root/e/reports" ] && ! /usr/bin/python3 "$here/../report/wine_reports.py" "$root/e/reports"; then
  rc=1
fi

if ! diff -r --no-dereference "$root/h.before" "$root/h" >/dev/null; then
  echo "purgixd-wine: a link target was changed:" >&2
  diff -r --no-dereference "$root/h.before" "$root/h" >&2 || true
  rc=1
fi
exit $rc
