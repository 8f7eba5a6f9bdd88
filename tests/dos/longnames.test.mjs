// Long names on DOS, as Windows 95 and later write them (mtools with long
// names): files and folders erased by -file, wildcards and -folder
// -subfolders on a FAT12 floppy (A:), a FAT16 disk (C:) and a FAT16 disk
// over 32 MiB (E:, sectors past 65535: the large-disk form of INT 25h/26h);
// files deleted on the host, then -disk (F: FAT12, G: FAT16). Then the raw
// images: no piece of an erased long name, no old 8.3 name, the kept long
// names whole, clean file systems.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { caseLines, runDos, splitCases } from "./emulator.mjs";
import * as img from "./fatimage.mjs";
import { entriesNamed, found, lastPart, pieces } from "./fatimage.mjs";
import { BANNER, dosText, programsOrSkip, progress } from "./testbed.mjs";

const programs = programsOrSkip();
const MARKER = "LONG-SECRET-2b7d";
const KEPT = "KEPT-LONG-CONTENT-81fa";
const dir = img.tempDir();

// Each file: its path under long names, its 8.3 path as mtools names it,
// and whether a case erases it.
const FILES = [
  { long: "\\Payroll Summary Sheet.txt", short: "\\PAYROL~1.TXT", erased: true },
  { long: "\\MEMOS\\Confidential Memo One.txt", short: "\\MEMOS\\CONFID~1.TXT", erased: true },
  { long: "\\MEMOS\\Confidential Memo Two.txt", short: "\\MEMOS\\CONFID~2.TXT", erased: true },
  { long: "\\MEMOS\\Kept Minutes Of Meeting.doc", short: "\\MEMOS\\KEPTMI~1.DOC", erased: false },
  { long: "\\Reports Archive 2026\\Budget Plan Draft.txt", short: "\\REPORT~1\\BUDGET~1.TXT", erased: true },
  { long: "\\Reports Archive 2026\\Secret Quarterly Report.txt", short: "\\REPORT~1\\SECRET~1.TXT", erased: true },
  { long: "\\Reports Archive 2026\\Inner Long Folder\\Deep Notes Draft.txt", short: "\\REPORT~1\\INNERL~1\\DEEPNO~1.TXT", erased: true },
  { long: "\\Kept Long Folder\\Kept Long Named Letter.txt", short: "\\KEPTLO~1\\KEPTLO~1.TXT", erased: false },
];
const ERASED_FOLDERS = ["Reports Archive 2026", "Inner Long Folder"];
const KEPT_FOLDERS = ["Kept Long Folder"];
const contents = (f) => (f.erased ? `${MARKER} ${f.long}\r\n` : `${KEPT} ${f.long}\r\n`);

function fillLongNames(image) {
  img.makeFolder(image, "\\MEMOS");
  for (const folder of ["\\Reports Archive 2026", "\\Reports Archive 2026\\Inner Long Folder", "\\Kept Long Folder"])
    img.makeLongFolder(image, folder);
  for (const f of FILES)
    img.putLongFile(image, f.long, contents(f), dir);
}

// E: holds a filler of 34 MiB first, so that the folder made after it lies
// past sector 65535.
const FAR = { long: "\\Far Away Folder\\Far Secret Letter.txt", short: "\\FARAWA~1\\FARSEC~1.TXT" };
const E_CYLINDERS = 82;

// F: and G: hold files deleted on the host, with long names and without,
// and a long name whose 8.3 entry was deleted the way DOS deletes it (first
// byte E5h, the long-name entries left live).
const GONE = ["\\Old Tax Return 2025.txt", "\\DRAFTS\\Unsent Resignation Letter.txt"];
const GONE_SHORT = ["\\NOTES.TXT", "\\DRAFTS\\PLAN.TXT"];
const ORPHAN = { long: "\\DRAFTS\\Orphaned Long Name Entry.txt", short: "\\DRAFTS\\ORPHAN~1.TXT" };
const STAYS = { long: "\\DRAFTS\\Kept Travel Itinerary.txt", short: "\\DRAFTS\\KEPTTR~1.TXT" };

function fillDeleted(image) {
  img.makeFolder(image, "\\DRAFTS");
  for (const p of [...GONE, ...GONE_SHORT, STAYS.long])
    img.putLongFile(image, p, p === STAYS.long ? KEPT : `${MARKER} ${p}`, dir);
  img.putLongFile(image, ORPHAN.long, "", dir);
  for (const p of [...GONE, ...GONE_SHORT])
    img.mtoolsLong("mdel", "-i", image, "::" + p.replace(/\\/g, "/"));
  const bytes = fs.readFileSync(image);
  const orphan = new img.Fat(bytes).walk().find((e) => e.path === ORPHAN.short);
  bytes[orphan.offset] = 0xe5;
  fs.writeFileSync(image, bytes);
}

const erased = (drive, f) => progress(f.short.slice(f.short.lastIndexOf("\\") + 1), 32768, 1)
  + dosText(`PurgixD: erased file ${drive}:${f.short} (1 passes)`);
const byShort = (s) => FILES.find((f) => f.short === s);
const CASES = [];
for (const drive of ["A", "C"]) {
  CASES.push(
    [`${drive}_by_short_name`, `-file ${drive}:\\PAYROL~1.TXT`, BANNER + erased(drive, byShort("\\PAYROL~1.TXT"))],
    [`${drive}_wildcard`, `-file ${drive}:\\MEMOS\\*.TXT`,
      BANNER + erased(drive, byShort("\\MEMOS\\CONFID~1.TXT")) + erased(drive, byShort("\\MEMOS\\CONFID~2.TXT"))],
    [`${drive}_folder_tree`, `-folder ${drive}:\\REPORT~1 -subfolders`,
      BANNER + ["\\REPORT~1\\INNERL~1\\DEEPNO~1.TXT", "\\REPORT~1\\BUDGET~1.TXT", "\\REPORT~1\\SECRET~1.TXT"]
        .map((s) => erased(drive, byShort(s))).join("")]);
}
CASES.push(["E_far_folder", "-folder E:\\FARAWA~1 -subfolders", BANNER + erased("E", FAR)]);
CASES.push(["F_disk", "-disk F:", null], ["G_disk", "-disk G:", null]);

after(() => fs.rmSync(dir, { recursive: true, force: true }));

const LONG_NAMES = {
  erased: [...FILES.filter((f) => f.erased).map((f) => lastPart(f.long)), ...ERASED_FOLDERS],
  kept: [...FILES.filter((f) => !f.erased).map((f) => lastPart(f.long)), ...KEPT_FOLDERS],
};
const ERASED_SHORT = [...FILES.filter((f) => f.erased).map((f) => f.short), "\\REPORT~1", "\\INNERL~1"];

// The fixtures hold what the cases erase, under the 8.3 names they use, and
// the pieces the checks look for.
function checkFixtures() {
  for (const letter of ["A", "C"]) {
    const live = new img.Fat(before_[letter]).walk().map((e) => e.path);
    for (const f of FILES)
      assert.ok(live.includes(f.short), `${letter}: ${f.short}`);
    for (const name of LONG_NAMES.erased)
      assert.ok(found(before_[letter], pieces([name], LONG_NAMES.kept)).length > 0, `${letter}: pieces of ${name}`);
  }
  const far = new img.Fat(before_.E);
  const folder = far.walk().find((e) => e.path === "\\FARAWA~1");
  assert.ok(folder, "E: holds the far folder");
  assert.ok(far.clusterOffset(folder.cluster) / 512 > 65535, "the far folder lies past sector 65535");
  for (const letter of ["F", "G"]) {
    for (const name of [...GONE, ORPHAN.long].map(lastPart))
      assert.ok(found(before_[letter], pieces([name], [lastPart(STAYS.long)])).length > 0, `${letter}: pieces of ${name}`);
    assert.ok(entriesNamed(before_[letter], [...GONE_SHORT, ORPHAN.short]).length >= 3, letter);
    assert.ok(!img.checkFileSystem(path.join(dir, `${letter}.img`)).clean, `${letter}: the orphaned long name is seen`);
  }
}

let cases;
const before_ = {};
const images = {};
before(async () => {
  for (const [letter, kind] of [["A", "floppy"], ["C", "hdd"], ["F", "floppy"], ["G", "hdd"]]) {
    const file = img.makeImage(dir, `${letter}.img`, kind);
    if (letter === "A" || letter === "C")
      fillLongNames(file);
    else
      fillDeleted(file);
    before_[letter] = fs.readFileSync(file);
  }
  const e = img.makeImage(dir, "E.img", "hdd", E_CYLINDERS);
  img.putFile(e, "\\FILLER.BIN", Buffer.alloc(34 << 20), dir);
  img.makeLongFolder(e, "\\Far Away Folder");
  img.putLongFile(e, FAR.long, `${MARKER} far`, dir);
  before_.E = fs.readFileSync(e);
  checkFixtures();
  const hdd = (letter) => ({ letter, type: "hdd", image: img.withPartitionTable(before_[letter]) });
  const floppy = (letter) => ({ letter, type: "floppy", image: before_[letter] });
  const run = await runDos({
    drives: [floppy("A"), hdd("C"), hdd("E"), floppy("F"), hdd("G")],
    files: programs,
    batch: CASES.flatMap(([name, args]) => caseLines(name, args)).join("\r\n") + "\r\n",
  });
  cases = splitCases(run.console);
  for (const letter of ["A", "F"])
    images[letter] = run.images[letter];
  for (const letter of ["C", "E", "G"])
    images[letter] = img.withoutPartitionTable(run.images[letter]);
  for (const [letter, bytes] of Object.entries(images))
    fs.writeFileSync(path.join(dir, `${letter}.after.img`), bytes);
});

// Each case of the drive says every file erased and ends with 0.
function checkOutput(letter) {
  for (const [name, , stdout] of CASES.filter((c) => c[0].startsWith(letter + "_"))) {
    const got = cases[name];
    assert.ok(got, `case ${name} did not run`);
    assert.deepEqual(got, { stdout, stderr: "", exitCode: 0 }, name);
  }
}

for (const letter of ["A", "C"]) {
  test(`${letter}: every file is reported erased, no piece of its long name and no old 8.3 name is left in the image`, () => {
    checkOutput(letter);
    assert.deepEqual(found(images[letter], pieces(LONG_NAMES.erased, LONG_NAMES.kept)), []);
    assert.deepEqual(entriesNamed(images[letter], ERASED_SHORT), []);
    assert.equal(img.countOf(images[letter], Buffer.from(MARKER)), 0);
  });

  test(`${letter}: the erased folders are gone, the kept files keep their long names and contents`, () => {
    const fat = new img.Fat(images[letter]);
    assert.deepEqual(fat.walk().map((e) => e.path).sort(), ["\\KEPTLO~1", "\\KEPTLO~1\\KEPTLO~1.TXT", "\\MEMOS", "\\MEMOS\\KEPTMI~1.DOC"]);
    const old = new img.Fat(before_[letter]);
    for (const f of FILES.filter((x) => !x.erased)) {
      const now = fat.walk().find((e) => e.path === f.short);
      const was = old.walk().find((e) => e.path === f.short);
      assert.equal(fat.longName(now).name, lastPart(f.long));
      assert.ok(fat.longName(now).raw.equals(old.longName(was).raw), `${f.short}: its long-name entries are as they were`);
      assert.ok(now.raw.equals(was.raw), `${f.short}: its 8.3 entry is as it was`);
      assert.equal(fat.readFile(now).toString("latin1"), contents(f));
    }
    assert.equal(fat.longName(fat.walk().find((e) => e.path === "\\KEPTLO~1")).name, "Kept Long Folder");
  });

  test(`${letter}: the file system is clean`, () => {
    const check = img.checkFileSystem(path.join(dir, `${letter}.after.img`));
    assert.ok(check.clean, check.report);
  });
}

test("E: past sector 65535 the folder and its long names are gone, the filler stays, the file system is clean", () => {
  checkOutput("E");
  const fat = new img.Fat(images.E);
  assert.deepEqual(fat.walk().map((e) => e.path), ["\\FILLER.BIN"]);
  assert.deepEqual(found(images.E, pieces(["Far Away Folder", "Far Secret Letter.txt"], [])), []);
  assert.deepEqual(entriesNamed(images.E, ["\\FARAWA~1", FAR.short]), []);
  const check = img.checkFileSystem(path.join(dir, "E.after.img"));
  assert.ok(check.clean, check.report);
});

for (const letter of ["F", "G"]) {
  test(`${letter}: -disk leaves no name of a deleted file in any folder, and the kept long name whole`, () => {
    const got = cases[`${letter}_disk`];
    assert.equal(got.exitCode, 0, got.stdout);
    assert.ok(got.stdout.endsWith(dosText(`PurgixD: wiped free space on drive ${letter}: (1 passes)`)), got.stdout.slice(-200));
    assert.deepEqual(found(images[letter], pieces([...GONE, ORPHAN.long].map(lastPart), [lastPart(STAYS.long)])), []);
    assert.deepEqual(entriesNamed(images[letter], [...GONE_SHORT, ORPHAN.short]), []);
    assert.equal(img.countOf(images[letter], Buffer.from(MARKER)), 0);
    const fat = new img.Fat(images[letter]);
    const old = new img.Fat(before_[letter]);
    const now = fat.walk().find((e) => e.path === STAYS.short);
    const was = old.walk().find((e) => e.path === STAYS.short);
    assert.equal(fat.longName(now).name, lastPart(STAYS.long));
    assert.ok(fat.longName(now).raw.equals(old.longName(was).raw) && now.raw.equals(was.raw));
    assert.equal(fat.readFile(now).toString("latin1"), KEPT);
    const check = img.checkFileSystem(path.join(dir, `${letter}.after.img`));
    assert.ok(check.clean, check.report);
  });
}
