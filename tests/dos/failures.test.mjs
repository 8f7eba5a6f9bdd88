// Stops and failures on DOS: Ctrl-C during a large file, a full disk, a
// write-protected disk (an image mounted read-only) and full root folders.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { KEY, caseLines, runDos, splitCases } from "./emulator.mjs";
import * as img from "./fatimage.mjs";
import { BANNER, CLEAR, dosText, programsOrSkip } from "./testbed.mjs";

const programs = programsOrSkip();
const MARKER = Buffer.from("FAIL-SECRET-c3d9");
const dir = img.tempDir();
const BIG = 3 << 20;

// The cases that get a key come last: a key the emulator hands over late
// then cannot stop a case it was not meant for.
const CASES = [
  ["full_disk", "-disk A:"],
  ["write_protected_file", "-file B:\\DATA\\*.*"],
  ["write_protected_disk", "-disk B: -notips"],
  ["write_protected_names", "-disk B:"],
  ["full_root_no_folder", "-disk E: -notips"],
  ["full_root_file", "-file E:\\F7.TXT"],
  ["full_root_folder", "-disk H: -notips"],
  ["ctrl_c_large_file", "-file C:\\BIG.DAT -passes 5"],
  ["ctrl_c_silent", "-file C:\\SILENT.DAT -passes 5 -silent"],
  ["ctrl_break", "-file C:\\BREAK.DAT -passes 20"],
];

after(() => fs.rmSync(dir, { recursive: true, force: true }));

let cases;
const before_ = {};
const images = {};
before(async () => {
  const c = img.makeImage(dir, "c.img", "hdd");
  img.putFile(c, "\\BIG.DAT", Buffer.alloc(BIG, MARKER), dir);
  img.putFile(c, "\\SILENT.DAT", Buffer.alloc(BIG, MARKER), dir);
  img.putFile(c, "\\BREAK.DAT", Buffer.alloc(1 << 20, MARKER), dir);
  // A: holds one file that takes every free cluster.
  const a = img.makeImage(dir, "a.img", "floppy");
  const empty = new img.Fat(fs.readFileSync(a));
  img.putFile(a, "\\FULL.DAT", Buffer.alloc(empty.freeClusters().length * empty.clusterSize, MARKER), dir);
  const b = img.makeImage(dir, "b.img", "floppy");
  img.makeFolder(b, "\\DATA");
  img.putFile(b, "\\DATA\\ONE.TXT", Buffer.alloc(300, MARKER), dir);
  img.putFile(b, "\\DATA\\TWO.TXT", Buffer.alloc(900, MARKER), dir);
  img.putFile(b, "\\DATA\\GONE.TXT", "deleted", dir);
  img.deleteFile(b, "\\DATA\\GONE.TXT");
  // E: has a root folder with no free slot: 223 files and the volume label.
  const e = img.makeImage(dir, "e.img", "floppy");
  const host = path.join(dir, "root");
  fs.mkdirSync(host);
  const names = Array.from({ length: 223 }, (_, i) => path.join(host, `F${i}.TXT`));
  names.forEach((name, i) => fs.writeFileSync(name, `ROOT-SECRET-${i}-END`));
  img.mtools("mcopy", "-i", e, ...names, "::/");
  // H: has a full root too, one of its entries a folder, which holds a
  // temporary file an earlier run left; its free clusters hold markers.
  const h = img.makeImage(dir, "h.img", "floppy");
  img.makeFolder(h, "\\SPACE");
  img.putFile(h, "\\SPACE\\PRXD0001.TMP", "left over", dir);
  img.mtools("mcopy", "-i", h, ...names.slice(0, 222), "::/");
  const hBytes = fs.readFileSync(h);
  const hFat = new img.Fat(hBytes);
  for (const cluster of hFat.freeClusters())
    Buffer.alloc(hFat.clusterSize, MARKER).copy(hBytes, hFat.clusterOffset(cluster));
  fs.writeFileSync(h, hBytes);
  for (const [letter, file] of Object.entries({ A: a, B: b, C: c, E: e, H: h }))
    before_[letter] = fs.readFileSync(file);
  const run = await runDos({
    drives: [
      { letter: "C", type: "hdd", image: img.withPartitionTable(before_.C) },
      { letter: "A", type: "floppy", image: before_.A },
      { letter: "B", type: "floppy", image: before_.B, readOnly: true },
      { letter: "E", type: "floppy", image: before_.E },
      { letter: "H", type: "floppy", image: before_.H },
    ],
    files: programs,
    batch: CASES.flatMap(([name, args]) => caseLines(name, args)).join("\r\n") + "\r\n",
    // 15 MiB to write each time: Ctrl-C comes while it runs.
    keys: [["ctrl_c_large_file", [KEY.LEFT_CTRL, KEY.C]], ["ctrl_c_silent", [KEY.LEFT_CTRL, KEY.C]],
      ["ctrl_break", [KEY.LEFT_CTRL, KEY.PAUSE]]].map(([name, chord]) =>
      ({ after: `@@CASE ${name}\r\n` + BANNER, delayMs: 700, codes: [chord] })),
  });
  cases = splitCases(run.console);
  images.C = img.withoutPartitionTable(run.images.C);
  images.A = run.images.A;
  images.B = run.images.B;
  images.E = run.images.E;
  images.H = run.images.H;
  for (const [letter, bytes] of Object.entries(images))
    fs.writeFileSync(path.join(dir, `${letter}.after.img`), bytes);
});

test("Ctrl-C during a large file: reported as failed, kept at its length, exit code 1", () => {
  const got = cases.ctrl_c_large_file;
  assert.ok(got.stdout.startsWith(BANNER + "\r|"), got.stdout.slice(0, 300));
  assert.ok(got.stdout.endsWith(CLEAR + dosText("PurgixD: failed to erase file C:\\BIG.DAT")), got.stdout.slice(-300));
  assert.ok(!got.stdout.includes("100.00%"), "stopped before the end");
  assert.equal(got.stderr, dosText("PurgixD: erasing terminated by user"));
  assert.equal(got.exitCode, 1);
  const fat = new img.Fat(images.C);
  const big = fat.walk().find((e) => e.path === "\\BIG.DAT");
  assert.ok(big, "the file is kept under its name");
  // Not truncated: at most the rounded range the overwrite reached.
  assert.ok(big.size >= BIG && big.size <= BIG + 32768, String(big.size));
});

test("Ctrl-Break stops like Ctrl-C", () => {
  const got = cases.ctrl_break;
  assert.ok(got.stdout.endsWith(CLEAR + dosText("PurgixD: failed to erase file C:\\BREAK.DAT")), got.stdout.slice(-300));
  assert.equal(got.stderr, dosText("PurgixD: erasing terminated by user"));
  assert.equal(got.exitCode, 1);
});

// A silent run writes nothing to the console while it wipes, where DOS
// would look for Ctrl-C; the stop still reaches it.
test("Ctrl-C during a silent run: stopped, nothing printed, the file kept, exit code 1", () => {
  const got = cases.ctrl_c_silent;
  assert.equal(got.stdout, BANNER);
  assert.equal(got.stderr, "");
  assert.equal(got.exitCode, 1);
  const kept = new img.Fat(images.C).walk().find((e) => e.path === "\\SILENT.DAT");
  assert.ok(kept && kept.size >= BIG, "the file is kept under its name");
});

test("a full disk: the cluster tips are done, the free space has none, exit code 1", () => {
  const got = cases.full_disk;
  assert.equal(got.exitCode, 1);
  assert.ok(got.stdout.includes(dosText("PurgixD: wiped cluster tips on drive A: (1 passes)")), got.stdout);
  assert.ok(!got.stdout.includes("wiped free space"), got.stdout);
  const fat = new img.Fat(images.A);
  assert.deepEqual(fat.walk().map((e) => e.path), ["\\FULL.DAT"], "no temporary file is left");
  assert.equal(fat.freeClusters().length, 0);
  assert.ok(fat.readFile(fat.walk()[0]).equals(new img.Fat(before_.A).readFile(new img.Fat(before_.A).walk()[0])));
  const check = img.checkFileSystem(path.join(dir, "A.after.img"));
  assert.ok(check.clean, check.report);
});

// The emulator answers writes to a read-only image as done and drops them;
// only creating, renaming and deleting fail. The read-back after the first
// commit finds the old data, so each file is reported as not erased (on a
// write-protected floppy under DOS the write itself fails: the INT 24h
// handler answers Fail). Nothing on the disk changes and the exit code is 1.
test("a write-protected disk: no file is reported wiped, no temporary file made, nothing changes", () => {
  // The progress line drawn before the first block and after the pass that
  // stopped at it, both at 0 %.
  const notErased = (name) => `\r|${" ".repeat(54)}| ${name} | 0.00%`.repeat(2) + CLEAR
    + dosText(`PurgixD: failed to erase file B:\\DATA\\${name}`);
  assert.equal(cases.write_protected_file.stdout, BANNER + notErased("ONE.TXT") + notErased("TWO.TXT"));
  assert.equal(cases.write_protected_file.exitCode, 1);
  assert.equal(cases.write_protected_disk.stdout, BANNER + dosText("PurgixD: failed to create a temporary file"));
  assert.equal(cases.write_protected_disk.exitCode, 1);
  assert.ok(images.B.equals(before_.B));
});

// The emulator renames by writing the new entry into a free slot; in a full
// root there is none, and the rename drops the file. It is gone, so it is
// reported erased.
test("a full root folder: the file is gone and reported erased", () => {
  const got = cases.full_root_file;
  assert.ok(got.stdout.endsWith(dosText("PurgixD: erased file E:\\F7.TXT (1 passes)")), got.stdout.slice(-200));
  assert.equal(got.exitCode, 0);
  assert.equal(img.countOf(images.E, Buffer.from("ROOT-SECRET-7-END")), 0);
  const live = new img.Fat(images.E).walk().map((x) => x.path);
  assert.equal(live.length, 222);
  assert.ok(!live.includes("\\F7.TXT"));
  const check = img.checkFileSystem(path.join(dir, "E.after.img"));
  assert.ok(check.clean, check.report);
});

// The walk reaches B:\DATA, which holds the entry of a deleted file: the
// emulator drops the write of its sector to the read-only image, and the
// read-back finds the name still there.
test("a write-protected disk: the names of deleted files that could not be overwritten are said", () => {
  const got = cases.write_protected_names;
  const line = dosText("PurgixD: failed to erase the names of deleted files in folder B:\\DATA");
  assert.ok(got.stdout.includes(CLEAR + line), got.stdout);
  assert.equal(got.stdout.split("failed to erase the names").length, 2, "only B:\\DATA held a deleted name");
  assert.ok(!got.stdout.includes("wiped"), got.stdout);
  assert.equal(got.exitCode, 1);
  assert.ok(images.B.equals(before_.B));
});

// A FAT12 root holds 224 entries. With none free, the temporary file goes
// into the first folder of the root; without a folder the run says why the
// free space stayed.
test("a full root folder without another folder: -disk says why the free space was not wiped", () => {
  assert.deepEqual(cases.full_root_no_folder, {
    stdout: BANNER + dosText("PurgixD: failed to create a temporary file",
      "PurgixD: free space not wiped: the root folder of drive E: is full and no other folder took a temporary file"),
    stderr: "",
    exitCode: 1,
  });
});

test("a full root folder with a folder: the temporary file goes there, the free space is wiped, the left-over one named", () => {
  const got = cases.full_root_folder;
  assert.ok(got.stdout.startsWith(BANNER
    + dosText("PurgixD: found H:\\SPACE\\PRXD0001.TMP, a temporary file left by an earlier run; erase it with -file")), got.stdout.slice(0, 400));
  assert.ok(got.stdout.endsWith(CLEAR + dosText("PurgixD: wiped free space on drive H: (1 passes)")), got.stdout.slice(-300));
  assert.equal(got.exitCode, 0);
  assert.equal(img.countOf(images.H, MARKER), 0);
  const files = (bytes) => {
    const fat = new img.Fat(bytes);
    return fat.walk().map((e) => `${e.path} ${(e.attrib & 0x10) !== 0 ? "" : fat.readFile(e).toString("latin1")}`);
  };
  assert.deepEqual(files(images.H), files(before_.H), "the same files and folders, the left-over one among them");
  const check = img.checkFileSystem(path.join(dir, "H.after.img"));
  assert.ok(check.clean, check.report);
});
