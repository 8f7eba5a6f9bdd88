#!/usr/bin/env bash
# media.sh PURGIXD host|guest|all [full]
#
# The Linux build on the file systems of removable media, tried as the owner of a stick tries
# it: each file system on a loop image, mounted with a desktop's options, purgixd run as the
# stick's owner (uid 1000), then the raw image searched for the markers of the data and for the
# names (UTF-8 and UTF-16LE), and the file system's own checker run. vfat, exFAT, NTFS
# (ntfs-3g) and f2fs run in a user-mode Linux kernel, as this machine's kernel has no driver for
# them; XFS and btrfs on the host ("host" and "guest" run one part). The short table is part of
# make check; "full" adds FAT16, the FAT32 cluster sizes of 32 and 64 KiB and more cases (make
# media).
#
# Output: one line per check ("media: ok: ...", "media: FAILED: ..."), "media: skipped: ..."
# for what cannot run here, and "N passed, N failed" at the end. Exit code 0, 1 on a failed
# check, 77 when nothing could run. Needs root (loop devices, mounts).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
self=$here/$(basename "$0")
MARK=PURGIXD-MEDIA-MARKER-K4W9
KEEP=PURGIXD-MEDIA-KEPT-R2D5
LONG_NAME=secret-file-with-a-long-name-of-45-chars1.txt   # 45 characters
# Every name of a secret file or folder starts so; FAT splits a long name into pieces of 5, 6 and
# 2 characters, so that the pieces are what can be searched for.
NAME_PIECE=secre
USER_ID=1000

say() { printf 'media: %s\n' "$*"; }
check() {  # check WHAT EXPECTED ACTUAL: on one line, lines joined by " | "
  if [ "$2" = "$3" ]; then say "ok: $1"; else say "FAILED: $1: expected [${2//$'\n'/ | }], got [${3//$'\n'/ | }]"; fi
}

# ---- file systems --------------------------------------------------------------------------

image_size() {
  case $1 in xfs) echo 320M ;; btrfs) echo 128M ;; f2fs) echo 192M ;; *) echo 64M ;; esac
}

make_image() {  # make_image FS IMAGE
  rm -f "$2"
  truncate -s "$(image_size "$1")" "$2"
  case $1 in
    fat16) mkfs.fat -F 16 -n STICK "$2" ;;
    fat32) mkfs.fat -F 32 -s 8 -n STICK "$2" ;;
    fat32-32k) mkfs.fat -F 32 -s 64 -n STICK "$2" ;;
    fat32-64k) mkfs.fat -F 32 -s 128 -n STICK "$2" ;;
    exfat) mkfs.exfat -L STICK "$2" ;;
    ntfs) mkfs.ntfs -q -F -f -L STICK "$2" ;;
    f2fs) mkfs.f2fs -q -l STICK "$2" ;;
    xfs) mkfs.xfs -q -L STICK "$2" ;;
    btrfs) mkfs.btrfs -q -L STICK "$2" ;;
  esac >/dev/null 2>&1
}

# Mounts as a desktop mounts a stick for its user; the mount's device is in $device.
mount_image() {  # mount_image FS IMAGE MNT
  device=$(losetup -f --show "$2") || return 1
  local owner="uid=$USER_ID,gid=$USER_ID"
  case $1 in
    fat*) mount -t vfat -o "$owner,shortname=mixed,utf8=1,showexec,flush" "$device" "$3" ;;
    exfat) mount.exfat-fuse "$device" "$3" -o "$owner,allow_other" >/dev/null 2>&1 ;;
    ntfs) mount.ntfs-3g "$device" "$3" -o "$owner,allow_other,windows_names" ;;
    *) mount "$device" "$3" && chown "$USER_ID:$USER_ID" "$3" ;;
  esac
}

unmount_image() {  # unmount_image MNT
  sync
  umount "$1" && losetup -d "$device"
}

fsck_image() {  # fsck_image FS IMAGE: prints clean or what the checker said
  local out rc
  case $1 in
    fat*) out=$(fsck.fat -n "$2" 2>&1) ;;
    exfat) out=$(fsck.exfat -n "$2" 2>&1) ;;
    ntfs) out=$(ntfsfix -n "$2" 2>&1) ;;
    f2fs) out=$(fsck.f2fs --dry-run "$2" 2>&1) ;;
    xfs) out=$(xfs_repair -n -f "$2" 2>&1) ;;
    btrfs) out=$(btrfs check "$2" 2>&1) ;;
  esac
  rc=$?
  if [ $rc -eq 0 ]; then echo clean; else printf 'exit %s: %s' "$rc" "$(tail -n 3 <<<"$out" | tr '\n' ' ')"; fi
}

# Occurrences of TEXT in the raw image, in UTF-8 and in UTF-16LE.
count() {  # count IMAGE TEXT
  python3 - "$1" "$2" <<'PY'
import sys
needles = (sys.argv[2].encode(), sys.argv[2].encode('utf-16-le'))
overlap = max(len(n) for n in needles) - 1
total = 0
tail = b''
with open(sys.argv[1], 'rb') as image:
    while True:
        chunk = image.read(1 << 22)
        if not chunk:
            break
        data = tail + chunk
        for needle in needles:
            # Only matches that end in the new chunk: those in the tail were counted before.
            i = data.find(needle)
            while i >= 0:
                if i + len(needle) > len(tail):
                    total += 1
                i = data.find(needle, i + 1)
        tail = data[-overlap:]
print(total)
PY
}

# The DOS attributes of a file, as vfat's ioctl or ntfs-3g's extended attribute keep them.
attributes() {  # attributes FS FILE [NEW]
  python3 - "$1" "$2" "${3:-}" <<'PY'
import fcntl, os, struct, sys
fs, path, new = sys.argv[1:]
fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW)
if fs.startswith('fat'):
    if new:
        fcntl.ioctl(fd, 0x40047211, struct.pack('I', int(new, 16)))
    print('%02x' % struct.unpack('I', fcntl.ioctl(fd, 0x80047210, b'\0' * 4))[0])
else:
    if new:
        os.setxattr(fd, 'system.ntfs_attrib_be', int(new, 16).to_bytes(4, 'big'))
    print('%02x' % (int.from_bytes(os.getxattr(fd, 'system.ntfs_attrib_be'), 'big') & 0xff))
PY
}

marked() {  # marked FILE BYTES: a file of marker lines
  yes "$MARK" | head -c "$2" > "$1"
}

# A file that must come out as it was: its contents and times are noted in $1.state.
kept() {  # kept FILE
  printf '%s\n' "$KEEP" > "$1"
  touch -d '2001-02-03 04:05:06' "$1"
}
state_of() { printf '%s %s' "$(stat -c '%s %Y' "$1" 2>&1)" "$(sha256sum < "$1" 2>&1 | cut -c1-16)"; }

# Runs purgixd as the stick's owner with the mount as drive T:; $out gets the result lines
# (the progress lines left out) and $rc the exit code.
run() {  # run ARGS...
  (cd / && PURGIXD_DRIVE_T=$mnt setpriv --reuid=$USER_ID --regid=$USER_ID --clear-groups "$purgixd" "$@") \
    > "$work/out" 2>&1 < /dev/null
  rc=$?
  out=$(tr '\r' '\n' < "$work/out" | grep -a '^PurgixD: ' || true)
}

# ---- what each file system keeps out of the tool's reach -----------------------------------

# The lines a run on FS prints before its results where the file system keeps what no program
# working through files can reach: old copies of overwritten data, the names of deleted entries.
# Every file system of this table keeps the names (measured: README).
copies_line() {  # copies_line FS
  local kind
  case $1 in f2fs) kind=log-structured ;; btrfs) kind=copy-on-write ;; *) return 0 ;; esac
  echo "PurgixD: could not erase the old copies of overwritten data on drive T: (a $kind file system keeps them)"
}
names_line() {
  echo "PurgixD: could not erase the names of deleted files on drive T: (the file system keeps them where no program can reach them)"
}
keeps_copies() { [ -n "$(copies_line "$1")" ]; }
# The output of a run whose own results are the LINEs; with -nodel no name is given up.
expect_lines() {  # expect_lines [-nodel] LINE...
  local nodel=
  if [ "$1" = -nodel ]; then nodel=yes; shift; fi
  copies_line "$fs"
  [ -n "$nodel" ] || names_line
  printf '%s\n' "$@"
}
# Its exit code: what stays out of reach fails the run.
expect_rc() {  # expect_rc [-nodel]
  if keeps_copies "$fs" || [ "${1:-}" != -nodel ]; then echo 1; else echo 0; fi
}

# After a run: the markers left in the image, where the tool says nothing stays; the copies where
# it says they stay, and the names, for the record.
check_image() {  # check_image WHAT
  local markers names
  markers=$(count "$img" "$MARK")
  names=$(count "$img" "$NAME_PIECE")
  if keeps_copies "$fs"; then say "note: $fs $1: $markers of $markers_before marker copies left (the file system keeps old copies)"
  else check "$fs $1: markers left in the image" 0 "$markers"; fi
  say "note: $fs $1: names left $names times (the file system keeps deleted names)"
  check "$fs $1: checker" clean "$(fsck_image "$fs" "$img")"
}

# ---- the cases -----------------------------------------------------------------------------

start_case() {  # start_case: a new image of $fs, mounted, with a file that must stay as it was
  make_image "$fs" "$img" || { say "FAILED: $fs: mkfs"; return 1; }
  mount_image "$fs" "$img" "$mnt" || { say "FAILED: $fs: mount"; return 1; }
  kept "$mnt/kept.txt"
  kept_state=$(state_of "$mnt/kept.txt")
}
end_case() {  # end_case WHAT
  check "$fs $1: the kept file's contents and times" "$kept_state" "$(state_of "$mnt/kept.txt")"
  check "$fs $1: no temporary file left" "" "$(cd "$mnt" && ls -d prxd* 2>/dev/null)"
  unmount_image "$mnt"
  check_image "$1"
}
present() {  # present WHAT: the markers are in the image before the run
  case $fs in fat*|exfat|ntfs) ;; *) chown -R "$USER_ID:$USER_ID" "$mnt" ;; esac
  unmount_image "$mnt"
  markers_before=$(count "$img" "$MARK")
  check "$fs $1: markers in the image before" yes "$([ "$markers_before" -gt 0 ] && echo yes || echo no)"
  mount_image "$fs" "$img" "$mnt"
}

# -file of a small file (NTFS keeps it in its MFT record, f2fs inline) and of one with a long
# name.
case_file() {
  start_case || return
  marked "$mnt/small.txt" 300
  marked "$mnt/$LONG_NAME" 5000
  present -file
  run -file 'T:/s*.txt'
  check "$fs -file: output" "$(expect_lines "PurgixD: erased file T:/$LONG_NAME (1 passes)" \
    "PurgixD: erased file T:/small.txt (1 passes)")" "$out"
  check "$fs -file: exit code" "$(expect_rc)" "$rc"
  check "$fs -file: what is left" "kept.txt" "$(cd "$mnt" && ls)"
  end_case -file
}

# -folder of a tree of small and larger files.
case_folder() {
  start_case || return
  mkdir -p "$mnt/secretfolder/secretsub"
  marked "$mnt/secretfolder/a.txt" 200
  marked "$mnt/secretfolder/secretsub/b.txt" 40000
  marked "$mnt/secretfolder/secretsub/$LONG_NAME" 700
  present -folder
  run -folder T:/secretfolder -subfolders
  check "$fs -folder: output" "$(expect_lines "PurgixD: erased file T:/secretfolder/secretsub/b.txt (1 passes)" \
    "PurgixD: erased file T:/secretfolder/secretsub/$LONG_NAME (1 passes)" \
    "PurgixD: erased file T:/secretfolder/a.txt (1 passes)")" "$out"
  check "$fs -folder: exit code" "$(expect_rc)" "$rc"
  check "$fs -folder: what is left" "kept.txt" "$(cd "$mnt" && ls)"
  end_case -folder
}

# A host path, which names no drive: the lines name the folder.
case_hostpath() {
  start_case || return
  marked "$mnt/small.txt" 300
  present "host path"
  run -file "$mnt/small.txt"
  check "$fs host path: output" "$(expect_lines "PurgixD: erased file $mnt/small.txt (1 passes)" | sed "s|on drive T:|in $mnt|")" "$out"
  check "$fs host path: exit code" "$(expect_rc)" "$rc"
  end_case "host path"
}

# A plain name in other case than the file's, on a file system that ignores case.
case_case() {
  start_case || return
  marked "$mnt/REPORT.TXT" 3000
  present "-file in other case"
  run -file T:/report.txt
  check "$fs -file in other case: output" "$(expect_lines "PurgixD: erased file T:/REPORT.TXT (1 passes)")" "$out"
  check "$fs -file in other case: exit code" "$(expect_rc)" "$rc"
  check "$fs -file in other case: what is left" "kept.txt" "$(cd "$mnt" && ls)"
  end_case "-file in other case"
}

# DOS attributes: a system file is erased (ntfs-3g shows one cut to nothing as a FIFO unless
# the attribute goes first), and a file kept with -nodel gets its attributes back.
case_attributes() {
  start_case || return
  marked "$mnt/system.dat" 300
  attributes "$fs" "$mnt/system.dat" 04 >/dev/null
  marked "$mnt/shown.dat" 300
  attributes "$fs" "$mnt/shown.dat" 26 >/dev/null
  present attributes
  run -file T:/system.dat
  check "$fs system file: output" "$(expect_lines "PurgixD: erased file T:/system.dat (1 passes)")" "$out"
  check "$fs system file: exit code" "$(expect_rc)" "$rc"
  run -file T:/shown.dat -nodel
  check "$fs -nodel: output" "$(expect_lines -nodel "PurgixD: erased file T:/shown.dat (1 passes)")" "$out"
  check "$fs -nodel: exit code" "$(expect_rc -nodel)" "$rc"
  check "$fs -nodel: attributes back" 26 "$(attributes "$fs" "$mnt/shown.dat")"
  check "$fs -nodel: overwritten" 0 "$(grep -c -a -F "$MARK" "$mnt/shown.dat")"
  rm "$mnt/shown.dat"
  check "$fs attributes: what is left" "kept.txt" "$(cd "$mnt" && ls)"
  end_case attributes
}

# -disk: the data of a file deleted the ordinary way, in free space; a file's cluster tip.
case_disk() {
  start_case || return
  marked "$mnt/deleted" 2000000
  sync
  rm "$mnt/deleted"
  present -disk
  run -disk T:
  local free="PurgixD: wiped free space on drive T: (1 passes)"
  case $fs in
    xfs|f2fs|btrfs) free=$(sed -E 's/^(PurgixD: could not wipe )[0-9]+( KiB of free space on drive T: \(kept back by the file system\))$/\1N\2/' <<<"$out" | grep -a 'could not wipe')
      check "$fs -disk: what stays is named" "PurgixD: could not wipe N KiB of free space on drive T: (kept back by the file system)" "$free" ;;
  esac
  check "$fs -disk: output" "$(expect_lines "PurgixD: wiped cluster tips on drive T: (1 passes)" "$free")" \
    "$(sed -E 's/^(PurgixD: could not wipe )[0-9]+/\1N/' <<<"$out")"
  check "$fs -disk: exit code" 1 "$rc"
  say "note: $fs -disk: $(grep -a 'could not wipe' <<<"$out" || echo 'all free space wiped')"
  end_case -disk
}

# ---- the table -----------------------------------------------------------------------------

short_host_table="xfs:file xfs:disk btrfs:file"
short_guest_table="f2fs:hostpath fat32:file fat32:case exfat:file exfat:case ntfs:file ntfs:attributes f2fs:file f2fs:disk"
full_host_table="xfs:file xfs:folder xfs:disk btrfs:file btrfs:folder btrfs:disk"
full_guest_table="fat16:file fat16:folder fat16:case fat16:attributes fat16:disk
  fat32:file fat32:folder fat32:case fat32:attributes fat32:disk fat32:hostpath fat32-32k:file fat32-32k:disk
  fat32-64k:file fat32-64k:disk exfat:file exfat:folder exfat:case exfat:disk
  ntfs:file ntfs:folder ntfs:attributes ntfs:disk f2fs:file f2fs:folder f2fs:disk f2fs:hostpath"

run_table() {  # run_table ENTRY...
  local entry
  for entry in "$@"; do
    fs=${entry%%:*}
    img=$work/$fs.img
    mnt=$work/mnt
    mkdir -p "$mnt"
    "case_${entry#*:}"
    mountpoint -q "$mnt" && unmount_image "$mnt"
    rm -f "$img"
  done
}

# ---- in the user-mode kernel ---------------------------------------------------------------

# Run as the guest's init: the host's root is the guest's, read-only; only the work folder is
# written, through hostfs. Powers the guest off at the end.
guest() {  # guest WORK PURGIXD MODULES ENTRY...
  work=$1 purgixd=$2
  local modules=$3
  shift 3
  mount -t proc proc /proc
  mount -t sysfs sys /sys
  # The work folder is the one place written; the host's /tmp stays in view (the checkout and
  # its build may lie there).
  mount -t hostfs -o "$work" none "$work"
  export PATH=/usr/sbin:/usr/bin:/sbin:/bin TMPDIR=$work
  python3 - "$modules" <<'PY'
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
for module in ('fs/nls/nls_cp437.ko', 'fs/nls/nls_iso8859-1.ko', 'fs/nls/nls_utf8.ko', 'fs/fat/fat.ko',
               'fs/fat/vfat.ko', 'drivers/block/loop.ko', 'crypto/crc32_generic.ko', 'fs/f2fs/f2fs.ko',
               'fs/fuse/fuse.ko'):
    fd = os.open(os.path.join(sys.argv[1], module), os.O_RDONLY)
    if libc.syscall(313, fd, b'', 0) != 0 and ctypes.get_errno() != 17:
        print('media: FAILED: loading %s: errno %d' % (module, ctypes.get_errno()))
    os.close(fd)
PY
  run_table "$@"
  sync
  python3 -c 'import ctypes; ctypes.CDLL(None).reboot(0x4321FEDC)'
}

in_guest() {  # in_guest ENTRY...
  local kernel modules
  kernel=$(command -v linux.uml) || { say "skipped: the user-mode kernel (linux.uml) is not installed: $*"; return; }
  modules=$(find /usr/lib/uml/modules -mindepth 2 -maxdepth 2 -name kernel -type d 2>/dev/null | head -n 1)
  [ -n "$modules" ] || { say "skipped: the user-mode kernel's modules are not installed: $*"; return; }
  printf '#!/bin/sh\nexec /bin/bash %s --guest %s %s %s %s\n' "$self" "$work" "$purgixd" "$modules" "$*" > "$work/init"
  chmod +x "$work/init"
  TMPDIR=$work timeout 1500 "$kernel" mem=768M rootfstype=hostfs rootflags=/ ro init="$work/init" \
    con0=fd:0,fd:1 con=null quiet < /dev/null 2>&1 | tr -d '\r' | grep -a '^media: '
}

# ---- on the host ---------------------------------------------------------------------------

if [ "${1:-}" = --guest ]; then
  shift
  guest "$@"
  exit 0
fi

case ${2:-} in host|guest|all) ;; *) echo "usage: media.sh PURGIXD host|guest|all [full]" >&2; exit 2 ;; esac
purgixd=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if [ "${3:-}" = full ]; then host_table=$full_host_table guest_table=$full_guest_table
else host_table=$short_host_table guest_table=$short_guest_table; fi
[ "$2" != guest ] || host_table=""
[ "$2" != host ] || guest_table=""

if [ "$(id -u)" -ne 0 ]; then
  say "skipped: loop devices and mounts need root"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/purgixd-media.XXXXXX")
chmod 755 "$work"
cleanup() { mountpoint -q "$work/mnt" && umount "$work/mnt"; rm -rf "$work"; }
trap cleanup EXIT

log=$work/log
{
  # The host's own kernel runs the file systems it has.
  host_entries=""
  for entry in $host_table; do
    if grep -qw "${entry%%:*}" /proc/filesystems || modprobe -q "${entry%%:*}" 2>/dev/null; then
      host_entries="$host_entries $entry"
    else
      say "skipped: $entry: this kernel has no ${entry%%:*}"
    fi
  done
  # shellcheck disable=SC2086 # the entries are words
  run_table $host_entries
  # shellcheck disable=SC2086
  [ -z "$guest_table" ] || in_guest $guest_table
} 2>&1 | tee "$log"

passed=$(grep -c '^media: ok: ' "$log")
failed=$(grep -c '^media: FAILED: ' "$log")
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] || exit 1
[ "$passed" -gt 0 ] || exit 77
exit 0
