#!/usr/bin/env bash
# forensic.sh PURGIXD SHIM
#
# Proof on a real file system: a small ext4 image is loop-mounted as drive
# T:, filled with files that carry a marker, wiped by purgixd, unmounted,
# and the raw image is searched for the marker (and, on an image without a
# journal, for the names the files had). Needs root and loop devices;
# without them it says why and exits 77 (skipped).
set -euo pipefail

purgixd=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shim=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")   # stand-in file system calls
marker=PURGIXD-FORENSIC-MARKER-Q7Z3
skip() { echo "forensic: skipped: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "loop mounts need root"
for tool in mkfs.ext4 debugfs losetup mount umount; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/purgixd-forensic.XXXXXX")
mnt=$work/mnt
mkdir "$mnt"
cleanup() { mountpoint -q "$mnt" && umount "$mnt"; rm -rf "$work"; }
trap cleanup EXIT

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then echo "forensic: ok: $1"; else echo "forensic: FAILED: $1: expected $2, got $3"; failures=$((failures + 1)); fi
}
count() { grep -a -o -F -- "$1" "$work/disk.img" | wc -l; }
new_image() {  # new_image MKFS-OPTIONS...
  rm -f "$work/disk.img"
  truncate -s 32M "$work/disk.img"
  mkfs.ext4 -q -F -b 4096 "$@" "$work/disk.img"
  mount -o loop "$work/disk.img" "$mnt" || skip "this machine cannot loop-mount an image"
}
unmount() { sync; umount "$mnt"; }
marked() {  # marked FILE KIB: a file of marker lines
  head -c $(( $2 * 1024 )) < <(yes "$marker") > "$1"
}
wipe() { PURGIXD_DRIVE_T=$mnt "$purgixd" -silent "$@" >/dev/null; }

# 1. Erased files and trees leave no marker; without a journal no name either.
for journal in with without; do
  if [ $journal = with ]; then new_image; else new_image -O ^has_journal; fi
  marked "$mnt/secretalpha.txt" 40
  marked "$mnt/secretbeta.txt" 3
  mkdir -p "$mnt/secrettree/secretbranch"
  marked "$mnt/secrettree/secretleaf.dat" 100
  marked "$mnt/secrettree/secretbranch/secretbud.dat" 1
  unmount
  before=$(count "$marker")
  mount -o loop "$work/disk.img" "$mnt"
  wipe -file 'T:/*.txt'
  wipe -folder T:/secrettree -subfolders
  unmount
  check "image $journal journal: marker present before wiping" yes "$([ "$before" -gt 0 ] && echo yes || echo no)"
  check "image $journal journal: marker count after -file and -folder" 0 "$(count "$marker")"
  if [ $journal = without ]; then
    for name in secretalpha secretbeta secrettree secretbranch secretleaf secretbud; do
      check "image without journal: name $name left" 0 "$(count "$name")"
    done
  fi
done

# 2. Data of files deleted the ordinary way sits in free blocks until -disk.
new_image
marked "$mnt/deleted1" 200
marked "$mnt/deleted2" 7
sync
rm "$mnt/deleted1" "$mnt/deleted2"
unmount
check "deleted files: marker in free blocks before -disk" yes "$([ "$(count "$marker")" -gt 0 ] && echo yes || echo no)"
mount -o loop "$work/disk.img" "$mnt"
wipe -disk T:
unmount
check "deleted files: marker count after -disk" 0 "$(count "$marker")"

# 3. Slack: the marker planted behind a file's end inside its last block is
# gone after -disk; the file's contents, length and time stamp stay.
new_image -O ^has_journal
printf 'short file contents\n' > "$mnt/slack.txt"
touch -d '2001-02-03 04:05:06.123456789' "$mnt/slack.txt"
unmount
block=$(debugfs -R "bmap slack.txt 0" "$work/disk.img" 2>/dev/null | tail -n 1)
printf '%s' "$marker" | dd of="$work/disk.img" bs=1 seek=$((block * 4096 + 100)) conv=notrunc status=none
mount -o loop "$work/disk.img" "$mnt"
stamp_before=$(stat -c '%s %y' "$mnt/slack.txt")
sum_before=$(sha256sum < "$mnt/slack.txt")
check "slack: marker planted behind the end of the file" 1 "$(count "$marker")"
wipe -disk T:
stamp_after=$(stat -c '%s %y' "$mnt/slack.txt")
sum_after=$(sha256sum < "$mnt/slack.txt")
unmount
check "slack: marker count after -disk" 0 "$(count "$marker")"
check "slack: length and time stamp kept" "$stamp_before" "$stamp_after"
check "slack: contents kept" "$sum_before" "$sum_after"

# 4. A drive may count fewer free blocks than it has (blocks the cluster-tip
# pass released are counted free only a moment later); the fill goes on
# until a write finds the drive full. The stand-in counts half the free
# blocks. ext4 keeps a pool of free clusters for its own metadata that no
# file can take; it is emptied here so that the count tests purgixd alone.
rm -f "$work/disk.img"
truncate -s 48M "$work/disk.img"
mkfs.ext4 -q -F -b 4096 -O ^has_journal "$work/disk.img"
mount -o loop "$work/disk.img" "$mnt"
for kept in one two three; do printf 'kept file %s\n' "$kept" > "$mnt/$kept.txt"; done
marked "$mnt/deleted" 30000
sync
rm "$mnt/deleted"
unmount
check "undercounted free space: marker in free blocks before -disk" yes "$([ "$(count "$marker")" -gt 0 ] && echo yes || echo no)"
mount -o loop "$work/disk.img" "$mnt"
echo 0 > "/sys/fs/ext4/$(basename "$(findmnt -n -o SOURCE "$mnt")")/reserved_clusters"
LD_PRELOAD=$shim PURGIXD_TEST_FAIL=statvfs wipe -disk T:
unmount
check "undercounted free space: marker count after -disk" 0 "$(count "$marker")"

# 5. As root, ext4's own pool of reserved clusters is lent to the fill and
# given back afterwards, also when a signal stops the run.
new_image
marked "$mnt/deleted" 20000
sync
rm "$mnt/deleted"
unmount
mount -o loop "$work/disk.img" "$mnt"
pool=/sys/fs/ext4/$(basename "$(findmnt -n -o SOURCE "$mnt")")/reserved_clusters
pool_before=$(cat "$pool")
check "reserved pool: the pool holds clusters" yes "$([ "$pool_before" -gt 0 ] && echo yes || echo no)"
wipe -disk T:
check "reserved pool: given back after -disk" "$pool_before" "$(cat "$pool")"
unmount
check "reserved pool: marker count after -disk as root" 0 "$(count "$marker")"
mount -o loop "$work/disk.img" "$mnt"
PURGIXD_DRIVE_T=$mnt "$purgixd" -disk T: -notips -passes 65535 > "$work/out" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q -a 'T: (Drive)' "$work/out" && break; sleep 0.1; done
kill -TERM "$pid"
wait "$pid" && stopped=0 || stopped=$?
check "reserved pool: a stopped fill exits with 1" 1 "$stopped"
check "reserved pool: given back after a stop" "$pool_before" "$(cat "$pool")"
check "reserved pool: no temporary file after a stop" "" "$(cd "$mnt" && ls -d prxd* 2>/dev/null || true)"
unmount

# 6. An ordinary user's fill cannot take the blocks kept for root: the run
# says how much stayed and why, and fails.
if command -v setpriv >/dev/null; then
  new_image
  chmod 755 "$work"
  chmod 1777 "$mnt"
  rmdir "$mnt/lost+found"
  marked "$mnt/deleted" 4000
  sync
  rm "$mnt/deleted"
  PURGIXD_DRIVE_T=$mnt setpriv --reuid=65534 --regid=65534 --clear-groups "$purgixd" -disk T: > "$work/out" && user_rc=0 || user_rc=$?
  out=$(tr '\r' '\n' < "$work/out")
  unmount
  check "root reserve: an ordinary user's -disk fails" 1 "$user_rc"
  check "root reserve: the amount left and why" 1 \
    "$(grep -c -E '^PurgixD: could not wipe [0-9]+ KiB of free space on drive T: \(reserved for root; run as root to wipe it\)$' <<<"$out")"
  check "root reserve: no success line" 0 "$(grep -c 'wiped free space' <<<"$out")"
else
  echo "forensic: skipped: root reserve for an ordinary user: setpriv is not installed"
fi

# 7. Clusters larger than 32 KiB (ext4's bigalloc): the tip covers the whole
# last cluster.
rm -f "$work/disk.img"
truncate -s 32M "$work/disk.img"
mkfs.ext4 -q -F -O bigalloc,^has_journal -C 65536 "$work/disk.img"
mount -o loop "$work/disk.img" "$mnt"
marked "$mnt/big-cluster.txt" 60
printf '%100s' 'kept contents' | dd of="$mnt/big-cluster.txt" conv=notrunc status=none
sync
truncate -s 100 "$mnt/big-cluster.txt"
unmount
check "64 KiB clusters: marker in the last cluster behind the end" yes "$([ "$(count "$marker")" -gt 0 ] && echo yes || echo no)"
mount -o loop "$work/disk.img" "$mnt"
wipe -disk T:
kept=$(tr -s ' ' < "$mnt/big-cluster.txt")
unmount
check "64 KiB clusters: marker count after -disk" 0 "$(count "$marker")"
check "64 KiB clusters: contents kept" " kept contents" "$kept"

# 8. Extended attributes of an erased file, where Samba keeps Windows
# alternate data streams: in the inode and in a block of their own.
if command -v python3 >/dev/null; then
  new_image -O ^has_journal
  printf 'data\n' > "$mnt/streams.txt"
  python3 - "$mnt/streams.txt" "$marker" <<'PY'
import os, sys
os.setxattr(sys.argv[1], 'user.small', sys.argv[2].encode())
os.setxattr(sys.argv[1], 'user.DosStream.secret:$DATA', (sys.argv[2] * 100).encode())
PY
  unmount
  check "extended attributes: marker present before" yes "$([ "$(count "$marker")" -gt 0 ] && echo yes || echo no)"
  mount -o loop "$work/disk.img" "$mnt"
  wipe -file T:/streams.txt
  unmount
  check "extended attributes: marker count after -file" 0 "$(count "$marker")"
else
  echo "forensic: skipped: extended attributes: python3 is not installed"
fi

# 9. -verify reads what the disk holds: a file read just before, so that all
# of it sits in the page cache, still comes from the device, whose read
# counter grows by at least the file's size; with direct I/O, and where the
# file system refuses it (the shim) with the pages dropped first.
for read_back in direct dropped; do
  new_image
  marked "$mnt/read-before.txt" 8192
  unmount
  mount -o loop "$work/disk.img" "$mnt"
  cat "$mnt/read-before.txt" > /dev/null
  device_stat=/sys/block/$(basename "$(findmnt -n -o SOURCE "$mnt")")/stat
  sectors_read() { awk '{print $3}' "$device_stat"; }
  before=$(sectors_read)
  if [ $read_back = direct ]; then
    wipe -file T:/read-before.txt -nodel -verify
  else
    LD_PRELOAD=$shim PURGIXD_TEST_FAIL=direct PURGIXD_TEST_FAIL_NAME=read-before wipe -file T:/read-before.txt -nodel -verify
  fi
  after=$(sectors_read)
  unmount
  check "-verify ($read_back) of a file read before: at least its size read from the device" yes \
    "$([ $(( (after - before) * 512 )) -ge $((8192 * 1024)) ] && echo yes || echo "no, $(( (after - before) / 2 )) KiB")"
done

# 10. Free space in many pieces: a fill file gets an extent block for every
# few hundred of them, taken from the free blocks. With a journal ext4
# writes such a block to its place only later, so the fill's files are
# deleted only after it was, or the block keeps what the deleted file held.
for journal in with without; do
  if [ $journal = with ]; then new_image; else new_image -O ^has_journal; fi
  mkdir "$mnt/pieces"
  marked "$work/marked-piece" 8
  head -c 8192 /dev/zero | tr '\0' k > "$work/kept-piece"
  for i in $(seq 0 1299); do
    if [ $((i % 2)) -eq 0 ]; then cp "$work/marked-piece" "$mnt/pieces/p$i"; else cp "$work/kept-piece" "$mnt/pieces/p$i"; fi
  done
  sync
  rm "$mnt"/pieces/p*[02468]
  unmount
  check "free space in pieces, $journal journal: marker in free blocks before -disk" yes \
    "$([ "$(count "$marker")" -gt 0 ] && echo yes || echo no)"
  mount -o loop "$work/disk.img" "$mnt"
  wipe -disk T: -notips
  unmount
  check "free space in pieces, $journal journal: marker count after -disk" 0 "$(count "$marker")"
done

echo "forensic: $failures failed"
[ "$failures" -eq 0 ]
