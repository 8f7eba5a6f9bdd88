// The command line and -file on DOS: on a FAT12 floppy (A:)
// and a FAT16 hard disk (C:), then the raw images: no marker left, no old
// name in any directory entry (deleted ones included), clean file systems.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { caseLines, runDos, splitCases } from "./emulator.mjs";
import * as img from "./fatimage.mjs";
import { BANNER, USAGE, dosText, programsOrSkip, progress, wipeRange } from "./testbed.mjs";

const programs = programsOrSkip();
const MARKER = "FILE-SECRET-7f3a";
const dir = img.tempDir();

// Each drive: \DATA with a read-only, a hidden and system, and an empty
// file; \KEEP for -nodel; LONGNAME.TXT, which a longer name must not reach.
const FILES = [
  { name: "EMPTY.TXT", data: "", attrib: [] },
  { name: "ONE.TXT", data: `${MARKER} one\r\n`.repeat(5), attrib: ["+r"] },
  { name: "TWO.TXT", data: `${MARKER} two\r\n`.repeat(2000), attrib: ["+h", "+s"] },
];
function fill(image) {
  img.makeFolder(image, "\\DATA");
  for (const f of FILES) {
    img.putFile(image, `\\DATA\\${f.name}`, f.data, dir);
    if (f.attrib.length)
      img.setAttributes(image, `\\DATA\\${f.name}`, ...f.attrib);
  }
  img.makeFolder(image, "\\KEEP");
  img.putFile(image, "\\KEEP\\KEEP.TXT", "KEEP-CONTENT", dir);
  img.setAttributes(image, "\\KEEP\\KEEP.TXT", "+r");
  img.putFile(image, "\\LONGNAME.TXT", "LONGNAME-STAYS", dir);
}

const CASES = [
  // name, arguments, expected stdout, stderr, exit code
  ["no_arguments", "", "", USAGE, 1],
  ["bad_option_stops_walk", "-bogus -help", "", USAGE, 1],
  ["help", "/?", USAGE, "", 0],
  ["help_after_action", "-file X.TXT -help", USAGE, "", 0],
  ["value_missing", "-file", "", USAGE, 1],
  ["passes_not_a_number", "-file A:\\DATA\\ONE.TXT -passes 3x", "", USAGE, 1],
  ["notips_with_file", "-file A:\\DATA\\ONE.TXT -notips", "", USAGE, 1],
  ["no_match", "-file A:\\NONE.*", BANNER + dosText("PurgixD: no such file (A:\\NONE.*)"), "", 1],
  // DOS would cut the name to LONGNAME.TXT, another file.
  ["long_name", "-file A:\\LONGNAMEX.TXT", BANNER + dosText("PurgixD: no such file (A:\\LONGNAMEX.TXT)"), "", 1],
  ["device_name", "-file A:\\DATA\\NUL", BANNER + dosText("PurgixD: no such file (A:\\DATA\\NUL)"), "", 1],
  ["floppy_files", "-FILE A:\\DATA\\*.*", null, "", 0],
  ["disk_files", "-file c:\\data\\*.txt -passes 2", null, "", 0],
  ["nodel", "-file A:\\KEEP\\KEEP.TXT -nodel -passes 0", null, "", 0],
];

function erasedOutput(folder, passes) {
  let text = BANNER;
  for (const f of FILES) {
    text += progress(f.name, wipeRange(f.data.length), passes);
    text += dosText(`PurgixD: erased file ${folder}\\${f.name} (${passes} passes)`);
  }
  return text;
}
const EXPECTED = {
  floppy_files: erasedOutput("A:\\DATA", 1),
  disk_files: erasedOutput("c:\\data", 2),
  nodel: BANNER + progress("KEEP.TXT", 32768, 1) + dosText("PurgixD: erased file A:\\KEEP\\KEEP.TXT (1 passes)"),
};

after(() => fs.rmSync(dir, { recursive: true, force: true }));

let cases;
const images = {};
before(async () => {
  const floppy = img.makeImage(dir, "a.img", "floppy");
  const disk = img.makeImage(dir, "c.img", "hdd");
  fill(floppy);
  fill(disk);
  const batch = CASES.flatMap(([name, args]) => caseLines(name, args)).join("\r\n") + "\r\n";
  const run = await runDos({
    drives: [
      { letter: "A", type: "floppy", image: fs.readFileSync(floppy) },
      { letter: "C", type: "hdd", image: img.withPartitionTable(fs.readFileSync(disk)) },
    ],
    files: programs,
    batch,
  });
  cases = splitCases(run.console);
  images.A = run.images.A;
  images.C = img.withoutPartitionTable(run.images.C);
  for (const [letter, bytes] of Object.entries(images))
    fs.writeFileSync(path.join(dir, `${letter}.after.img`), bytes);
});

for (const [name, , stdout, stderr, exitCode] of CASES) {
  test(`output and exit code: ${name}`, () => {
    const got = cases[name];
    assert.ok(got, `case ${name} did not run`);
    assert.equal(got.stdout, stdout ?? EXPECTED[name]);
    assert.equal(got.stderr, stderr);
    assert.equal(got.exitCode, exitCode);
  });
}

for (const letter of ["A", "C"]) {
  test(`${letter}: no marker of an erased file is left anywhere in the image`, () => {
    assert.equal(img.countOf(images[letter], Buffer.from(MARKER)), 0);
  });

  // Which entries still carry an old name (live, deleted), by the name
  // without its first byte, which deletion overwrites.
  const oldNameEntries = (deleted) => {
    const fat = new img.Fat(images[letter]);
    const oldNames = FILES.map((f) => f.name.replace(".TXT", "").padEnd(8, " ") + "TXT");
    return fat.allRawEntries().filter((e) => !e.unused && e.deleted === deleted && oldNames.some((n) => e.name.slice(1) === n.slice(1)));
  };

  test(`${letter}: no live directory entry holds an old name`, () => {
    assert.deepEqual(oldNameEntries(false).map((e) => e.name), []);
  });

  // The emulator's FAT driver renames by writing a new entry into the first
  // free slot and deleting the old one, so an original name stays behind in
  // a deleted slot whenever a lower slot was free (MS-DOS renames in place);
  // the folder's free entries are overwritten once its files are erased.
  test(`${letter}: no deleted directory entry holds an old name`, () => {
    assert.deepEqual(oldNameEntries(true).map((e) => e.name), []);
  });

  // The stamp was zeroed and the file cut to nothing before its renames, so
  // no entry left behind tells when it was written or how long it was.
  test(`${letter}: every deleted entry of the folder has a zero date, time, size and no cluster`, () => {
    const fat = new img.Fat(images[letter]);
    const data = fat.walk().find((e) => e.path === "\\DATA");
    const deleted = fat.rawEntries(data.cluster).filter((e) => e.deleted);
    assert.ok(deleted.length >= FILES.length, String(deleted.length));
    for (const e of deleted)
      assert.deepEqual([e.date, e.time, e.size, e.cluster], [0, 0, 0, 0], `entry at ${e.offset}`);
  });

  test(`${letter}: the erased files' clusters are free and the file system is clean`, () => {
    const fat = new img.Fat(images[letter]);
    const live = fat.walk().filter((e) => (e.attrib & 0x10) === 0).map((e) => e.path).sort();
    assert.deepEqual(live, letter === "A" ? ["\\KEEP\\KEEP.TXT", "\\LONGNAME.TXT"] : ["\\KEEP\\KEEP.TXT", "\\LONGNAME.TXT"]);
    const used = fat.walk().reduce((n, e) => n + fat.chain(e.cluster).length, 0);
    assert.equal(fat.freeClusters().length, fat.clusters - used);
    const check = img.checkFileSystem(path.join(dir, `${letter}.after.img`));
    assert.ok(check.clean, check.report);
  });
}

test("A: -nodel keeps the file at its rounded length, overwritten, with its attributes", () => {
  const fat = new img.Fat(images.A);
  const keep = fat.walk().find((e) => e.path === "\\KEEP\\KEEP.TXT");
  assert.equal(keep.size, 32768);
  assert.equal(keep.attrib & 0x27, 0x21, "read-only and archive as before");
  const data = fat.readFile(keep);
  assert.equal(img.countOf(data, Buffer.from("KEEP-CONTENT")), 0);
  assert.ok(new Set(data).size > 200, "generator data, not a fill pattern");
});

test("A: a longer name did not reach the file DOS would have cut it to", () => {
  const fat = new img.Fat(images.A);
  const kept = fat.walk().find((e) => e.path === "\\LONGNAME.TXT");
  assert.equal(fat.readFile(kept).toString("latin1"), "LONGNAME-STAYS");
});
