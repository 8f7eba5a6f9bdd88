// FAT12/FAT16/FAT32 test images: made and filled on the host with dosfstools and
// mtools, wrapped in a partition table when the emulator mounts them as a
// hard disk, and read back raw: directory entries (deleted ones too),
// clusters and the FAT, so that a test sees exactly what is on the disk.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const MTOOLS_ENV = { ...process.env, MTOOLS_SKIP_CHECK: "1", MTOOLS_NO_VFAT: "1" };
// With long names, as Windows 95 and later write them: long-name entries
// before each 8.3 entry, which is named like SECRET~1.TXT.
const MTOOLS_LONG_ENV = { ...process.env, MTOOLS_SKIP_CHECK: "1" };

export function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "purgixd-dos-"));   // the caller removes it
}

// A 1.44 MB floppy (FAT12) or a FAT16 partition with 1 KiB clusters, of 8
// MB unless cylinders (of 16 heads and 63 sectors) say otherwise.
export function makeImage(dir, name, kind, cylinders = HDD_CYLINDERS) {
  const file = path.join(dir, name);
  if (kind === "floppy") {
    execFileSync("mkfs.fat", ["-C", "-n", "TESTDISK", "-i", "12345678", file, "1440"], { stdio: "pipe" });
  } else {
    fs.writeFileSync(file, Buffer.alloc(partitionSectors(cylinders) * 512));
    execFileSync("mkfs.fat", ["-F", "16", "-s", "2", "-h", String(HDD_FIRST_SECTOR), "-n", "TESTDISK", "-i", "12345678", file],
      { stdio: "pipe" });
  }
  return file;
}

// A hard-disk partition of about sizeMiB with clusters of clusterKiB, FAT16
// or FAT32 (fat 16 or 32), for withPartitionTable().
export function makePartition(dir, name, { fat, clusterKiB, sizeMiB }) {
  const file = path.join(dir, name);
  const cylinders = Math.ceil((sizeMiB * 2048 + HDD_FIRST_SECTOR) / (16 * 63));
  fs.writeFileSync(file, "");
  fs.truncateSync(file, partitionSectors(cylinders) * 512);
  execFileSync("mkfs.fat", ["-F", String(fat), "-s", String(clusterKiB * 2), "-h", String(HDD_FIRST_SECTOR), "-n", "TESTDISK",
    "-i", "12345678", file], { stdio: "pipe" });
  return file;
}

export function mtools(command, ...args) {
  return execFileSync(command, args, { env: MTOOLS_ENV, encoding: "latin1", stdio: ["ignore", "pipe", "pipe"] });
}

export function mtoolsLong(command, ...args) {
  return execFileSync(command, args, { env: MTOOLS_LONG_ENV, encoding: "latin1", stdio: ["ignore", "pipe", "pipe"] });
}

// A file or folder under a long name (any part of dosPath may be one).
export function putLongFile(image, dosPath, contents, dir) {
  const host = path.join(dir, "put.tmp");
  fs.writeFileSync(host, contents);
  mtoolsLong("mcopy", "-o", "-i", image, host, "::" + dosPath.replace(/\\/g, "/"));
  fs.rmSync(host);
}

export function makeLongFolder(image, dosPath) {
  mtoolsLong("mmd", "-i", image, "::" + dosPath.replace(/\\/g, "/"));
}

// Copies bytes into the image as DOS path (\ separated, from the root).
export function putFile(image, dosPath, contents, dir) {
  const host = path.join(dir, "put.tmp");
  fs.writeFileSync(host, contents);
  mtools("mcopy", "-o", "-i", image, host, "::" + dosPath.replace(/\\/g, "/"));
  fs.rmSync(host);
}

export function makeFolder(image, dosPath) {
  mtools("mmd", "-i", image, "::" + dosPath.replace(/\\/g, "/"));
}

export function setAttributes(image, dosPath, ...flags) {
  mtools("mattrib", "-i", image, ...flags, "::" + dosPath.replace(/\\/g, "/"));
}

export function deleteFile(image, dosPath) {
  mtools("mdel", "-i", image, "::" + dosPath.replace(/\\/g, "/"));
}

// fsck.fat without changing anything: the exit code and its report.
export function checkFileSystem(image) {
  const r = spawnSync("fsck.fat", ["-n", "-v", image], { encoding: "latin1" });
  return { clean: r.status === 0 && !/\b(Free cluster summary wrong|Orphaned|lost|differ|Marking)\b/i.test(r.stdout), report: r.stdout + r.stderr };
}

// Hard-disk images: one primary partition at sector 63 of a disk of 16
// heads and 63 sectors per track (16 cylinders unless made larger).
const HDD_FIRST_SECTOR = 63;
const HDD_CYLINDERS = 16;
const partitionSectors = (cylinders) => cylinders * 16 * 63 - HDD_FIRST_SECTOR;

// Past cylinder 1023 a partition's ends are given as that cylinder's last
// sector; its LBA fields say where it lies.
function chs(lba) {
  if (lba >= 1024 * 16 * 63)
    return [15, 0xff, 0xff];
  const cylinder = Math.floor(lba / (16 * 63));
  const head = Math.floor(lba / 63) % 16;
  const sector = (lba % 63) + 1;
  return [head, ((cylinder >> 2) & 0xc0) | sector, cylinder & 0xff];
}

// type: the partition's type byte, by default FAT16's for its size (0Ch
// for FAT32 with LBA).
export function withPartitionTable(partition, type) {
  const mbr = Buffer.alloc(HDD_FIRST_SECTOR * 512);
  const entry = 446;
  const sectors = partition.length / 512;
  mbr[entry] = 0x80;
  Buffer.from(chs(HDD_FIRST_SECTOR)).copy(mbr, entry + 1);
  mbr[entry + 4] = type ?? (sectors < 65536 ? 0x04 : 0x06);   // FAT16 below 32 MB, or above
  Buffer.from(chs(HDD_FIRST_SECTOR + sectors - 1)).copy(mbr, entry + 5);
  mbr.writeUInt32LE(HDD_FIRST_SECTOR, entry + 8);
  mbr.writeUInt32LE(sectors, entry + 12);
  mbr.writeUInt16LE(0xaa55, 510);
  return Buffer.concat([mbr, partition]);
}

export function withoutPartitionTable(disk) {
  return disk.subarray(HDD_FIRST_SECTOR * 512);
}

// The raw file system.
export class Fat {
  constructor(bytes) {
    this.bytes = bytes;
    const b = bytes;
    this.bytesPerSector = b.readUInt16LE(11);
    this.sectorsPerCluster = b[13];
    this.reserved = b.readUInt16LE(14);
    this.fats = b[16];
    this.rootEntries = b.readUInt16LE(17);
    const total16 = b.readUInt16LE(19);
    this.totalSectors = total16 !== 0 ? total16 : b.readUInt32LE(32);
    this.fat32 = b.readUInt16LE(22) === 0;
    this.sectorsPerFat = this.fat32 ? b.readUInt32LE(36) : b.readUInt16LE(22);
    this.rootCluster = this.fat32 ? b.readUInt32LE(44) : 0;
    this.fsInfoSector = this.fat32 ? b.readUInt16LE(48) : 0;
    this.fatStart = this.reserved * this.bytesPerSector;
    this.rootStart = this.fatStart + this.fats * this.sectorsPerFat * this.bytesPerSector;
    this.dataStart = this.rootStart + this.rootEntries * 32;
    this.clusterSize = this.sectorsPerCluster * this.bytesPerSector;
    this.clusters = Math.floor((this.totalSectors * this.bytesPerSector - this.dataStart) / this.clusterSize);
    this.fat12 = !this.fat32 && this.clusters < 4085;
  }

  next(cluster) {
    const b = this.bytes;
    if (this.fat32)
      return b.readUInt32LE(this.fatStart + cluster * 4) & 0x0fffffff;
    if (!this.fat12)
      return b.readUInt16LE(this.fatStart + cluster * 2);
    const v = b.readUInt16LE(this.fatStart + Math.floor(cluster * 3 / 2));
    return cluster % 2 === 0 ? v & 0xfff : v >> 4;
  }

  isEnd(value) {
    return value >= (this.fat32 ? 0x0ffffff8 : this.fat12 ? 0xff8 : 0xfff8);
  }

  clusterOffset(cluster) {
    return this.dataStart + (cluster - 2) * this.clusterSize;
  }

  chain(first) {
    const list = [];
    for (let c = first; c >= 2 && !this.isEnd(c) && list.length <= this.clusters; c = this.next(c))
      list.push(c);
    return list;
  }

  freeClusters() {
    const free = [];
    for (let c = 2; c < this.clusters + 2; ++c) {
      if (this.next(c) === 0)
        free.push(c);
    }
    return free;
  }

  // Every 32-byte entry of a folder's area, the deleted and unused ones
  // too; firstCluster 0 is the root.
  rawEntries(firstCluster) {
    if (firstCluster === 0 && this.fat32)
      firstCluster = this.rootCluster;
    const areas = firstCluster === 0
      ? [[this.rootStart, this.rootEntries * 32]]
      : this.chain(firstCluster).map((c) => [this.clusterOffset(c), this.clusterSize]);
    const entries = [];
    for (const [start, length] of areas) {
      for (let at = start; at < start + length; at += 32) {
        const e = this.bytes.subarray(at, at + 32);
        entries.push({
          offset: at,
          raw: e,
          name: e.subarray(0, 11).toString("latin1"),
          deleted: e[0] === 0xe5,
          unused: e[0] === 0,
          attrib: e[11],
          time: e.readUInt16LE(22),
          date: e.readUInt16LE(24),
          cluster: (this.fat32 ? e.readUInt16LE(20) * 65536 : 0) + e.readUInt16LE(26),
          size: e.readUInt32LE(28),
        });
      }
    }
    return entries;
  }

  // The live entries below a folder, with DOS paths, "." and ".." left out.
  walk(firstCluster = 0, prefix = "") {
    const found = [];
    for (const e of this.rawEntries(firstCluster)) {
      if (e.deleted || e.unused || (e.attrib & 0x08) !== 0 || e.name.startsWith("."))
        continue;
      const base = e.name.slice(0, 8).trimEnd();
      const ext = e.name.slice(8).trimEnd();
      const dosPath = prefix + "\\" + base + (ext ? "." + ext : "");
      found.push({ ...e, path: dosPath, folder: firstCluster });
      if ((e.attrib & 0x10) !== 0)
        found.push(...this.walk(e.cluster, dosPath));
    }
    return found;
  }

  // Every folder area's entries, live, deleted and unused, the root's too.
  allRawEntries() {
    const folders = [0, ...this.walk().filter((e) => (e.attrib & 0x10) !== 0).map((e) => e.cluster)];
    return folders.flatMap((c) => this.rawEntries(c));
  }

  // The long name of a live 8.3 entry (from walk()) as Windows reads it
  // from the long-name entries just before it, with those entries' raw
  // bytes; name is null when they do not count down to it with its
  // checksum.
  longName(entry) {
    const entries = this.rawEntries(entry.folder);
    const at = entries.findIndex((e) => e.offset === entry.offset);
    let sum = 0;
    for (const byte of entry.raw.subarray(0, 11))
      sum = (((sum & 1) << 7) + (sum >> 1) + byte) & 0xff;
    const parts = [];
    for (let order = 1; at - order >= 0; ++order) {
      const e = entries[at - order];
      if (e.deleted || e.attrib !== 0x0f || (e.raw[0] & 0x1f) !== order || e.raw[13] !== sum)
        break;
      parts.push(e.raw);
      if ((e.raw[0] & 0x40) !== 0) {
        const text = parts.map((r) => Buffer.concat([r.subarray(1, 11), r.subarray(14, 26), r.subarray(28, 32)]).toString("utf16le")).join("");
        return { name: text.split("\0")[0], raw: Buffer.concat(parts.reverse()) };
      }
    }
    return { name: null, raw: Buffer.concat(parts.reverse()) };
  }

  readFile(entry) {
    const parts = this.chain(entry.cluster).map((c) => this.bytes.subarray(this.clusterOffset(c), this.clusterOffset(c) + this.clusterSize));
    return Buffer.concat(parts).subarray(0, entry.size);
  }
}

// The parts of an image that hold anything but zeros, in pieces of 4 KiB,
// neighbours kept together and the others set apart by zeros: all that a
// search for text needs to go through in a large image of few files.
export function nonZeroParts(bytes) {
  const PIECE = 4096;
  const zero = Buffer.alloc(PIECE);
  const parts = [];
  let start = -1;
  for (let at = 0; at < bytes.length; at += PIECE) {
    const end = Math.min(at + PIECE, bytes.length);
    const empty = bytes.compare(zero, 0, end - at, at, end) === 0;
    if (!empty && start < 0)
      start = at;
    if (empty && start >= 0) {
      parts.push(bytes.subarray(start, at), zero.subarray(0, 8));
      start = -1;
    }
  }
  if (start >= 0)
    parts.push(bytes.subarray(start));
  return Buffer.concat(parts);
}

export function countOf(bytes, marker) {
  let count = 0;
  for (let at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, at + 1))
    ++count;
  return count;
}

// The last part of a DOS path.
export const lastPart = (p) => p.slice(p.lastIndexOf("\\") + 1);

// The pieces of long names that their entries hold in a row: every run of 4
// characters, in UTF-16 as the entries store them, but those that a name of
// what stays holds too.
export function pieces(names, keptNames) {
  const grams = (n) => Array.from({ length: Math.max(0, n.length - 3) }, (_, i) => n.slice(i, i + 4));
  const kept = new Set(keptNames.flatMap(grams));
  return [...new Set(names.flatMap(grams))].filter((g) => !kept.has(g)).map((g) => Buffer.from(g, "utf16le"));
}

// Those of the pieces that the bytes hold, as text.
export const found = (bytes, list) => list.filter((p) => countOf(bytes, p) > 0).map((p) => p.toString("utf16le"));

// Every directory entry, live or free, that still holds one of the 8.3
// names, by all of it but the first byte, which deletion overwrites.
export function entriesNamed(bytes, shortPaths) {
  const names = shortPaths.map((p) => {
    const [base, ext = ""] = lastPart(p).split(".");
    return base.padEnd(8, " ") + ext.padEnd(3, " ");
  });
  return new Fat(bytes).allRawEntries().filter((e) => !e.unused && names.some((n) => e.name.slice(1) === n.slice(1)))
    .map((e) => `${e.name} at ${e.offset}`);
}
