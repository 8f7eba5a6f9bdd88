// Hard disks as a Windows 98 user had them, under DOS 7.10: an MBR with one
// partition, long names written by Windows (mtools), files deleted the
// ordinary way (by Windows, and by DEL). C: is FAT32 with 4 KiB clusters,
// E: FAT32 with 16 KiB clusters whose INT 25h/26h fail as DOS 7.10 has them
// fail on FAT32 (NOSECT.COM), so that AX=7305h carries its sectors, F:
// FAT16 with 32 KiB clusters. Each drive takes -disk first (what the
// deleted files left), then -file by 8.3 name, by wildcard and of a long
// name whose entries span two clusters, and -folder -subfolders; once with
// the long-name API and once without. Then the raw images: no content
// marker, no piece of a long name or 8.3 name of what was erased, no
// deleted entry keeping its fields, kept files as they were, and fsck.fat
// no worse than after the emulator's own COPY. Last, where the names
// cannot be reached (every sector service of C: taken away, the volume lock
// of F: refused, D: a folder of the emulator's), -file says so in one line
// and ends with 1.
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { after, before, test } from "node:test";

import { caseLines, runDos, splitCases } from "./emulator.mjs";
import * as img from "./fatimage.mjs";
import { entriesNamed, found, lastPart, pieces } from "./fatimage.mjs";
import { BANNER, dosText, programsOrSkip, progress } from "./testbed.mjs";

const programs = programsOrSkip();
const MARKER = "FAT32-SECRET-4c1e";
const KEPT = "FAT32-KEPT-93d0";
const dir = img.tempDir();

const DRIVES = {
  C: { fat: 32, clusterKiB: 4, sizeMiB: 262, spanFolder: "" },
  E: { fat: 32, clusterKiB: 16, sizeMiB: 1040, spanFolder: "" },
  F: { fat: 16, clusterKiB: 32, sizeMiB: 132, spanFolder: "\\Span Folder" },
};
// Free space left beside the filler, so that -disk stays quick.
const FREE_MIB = 12;
const SPAN_NAME = "A hundred characters of a long file name that Windows wrote over nine entries of its folder 0001.txt";
assert.equal(SPAN_NAME.length, 100);

const ERASED = {
  plain: "\\Quarterly Payroll Summary.txt",
  memos: ["\\MEMOS\\Confidential Memo One.txt", "\\MEMOS\\Confidential Memo Two.txt"],
  tree: ["\\Reports Archive 2026\\Budget Plan Draft.txt", "\\Reports Archive 2026\\Secret Quarterly Report.txt",
    "\\Reports Archive 2026\\Inner Long Folder\\Deep Notes Draft.txt"],
};
const ERASED_FOLDERS = ["\\Reports Archive 2026", "\\Reports Archive 2026\\Inner Long Folder"];
const KEPT_FILES = ["\\Kept Family Photos List.txt", "\\MEMOS\\Kept Minutes Of Meeting.doc",
  "\\Kept Long Folder\\Kept Long Named Letter.txt"];
// Deleted on the host as Windows deletes (every entry marked free, all but
// the first byte kept), one of them with 40000 bytes; and one DEL deletes
// in the batch, which without the long-name API leaves its long name live.
const DELETED = ["\\Old Tax Return 2025.txt", "\\DRAFTS\\Unsent Resignation Letter.txt", "\\DRAFTS\\NOTES.TXT"];
const DELETED_BY_DEL = "\\DRAFTS\\Plan For Next Year.txt";
const REFUSED = "\\REFUSE\\Last Secret Note.txt";
// What the refused cases erase but for its names; elsewhere it stays.
const REFUSED_MARKER = "FAT32-REFUSED-77b2";
// The refused cases, after the others of the run with the long-name API:
// the helpers loaded for them, the reason said, and whether the file is
// deleted all the same (without the lock no sector is written, so the long
// name stays live and the file is kept under it).
const REFUSALS = {
  C: { helpers: ["NOSECT 25 C", "NOSECT 7305 C"], reason: "no access to its sectors", deleted: true },
  F: { helpers: ["NOSECT LOCK F"], reason: "the volume lock was refused", deleted: false },
};

const contents = (p) => (KEPT_FILES.includes(p) ? `${KEPT} ${p}\r\n` : p === REFUSED ? `${REFUSED_MARKER}\r\n`
  : p === DELETED[0] ? MARKER.repeat(2500) : `${MARKER} ${p}\r\n`);

// The folder entries that come before the span file take its folder up to
// 4 entries before the end of its first cluster, so that the 9 entries of
// its name and 8.3 name lie across the boundary. Each padding file has a
// name of 12 long-name entries, or an 8.3 name alone for the last few;
// they are deleted afterwards, the ordinary way, like DELETED.
function padTo(image, drive, folder, host) {
  const fat = new img.Fat(fs.readFileSync(image));
  const folderEntry = folder === "" ? null : fat.walk().find((e) => fat.longName(e).name === lastPart(folder));
  const used = fat.rawEntries(folderEntry ? folderEntry.cluster : 0).findIndex((e) => e.unused);
  let missing = drive.clusterKiB * 1024 / 32 - 4 - used;
  const names = [];
  for (let i = 0; missing > 0; ++i) {
    const entries = missing >= 13 ? 13 : 1;
    names.push(entries === 1 ? `PAD${i}.TXT` : `Padding entry ${i} `.padEnd(13 * 12 - 4, "x") + ".txt");
    missing -= entries;
  }
  const padDir = path.join(host, "pad");
  fs.mkdirSync(padDir);
  for (const name of names)
    fs.writeFileSync(path.join(padDir, name), "");
  img.mtoolsLong("mcopy", "-i", image, ...names.map((n) => path.join(padDir, n)), `::${folder.replace(/\\/g, "/")}/`);
  fs.rmSync(padDir, { recursive: true });
  return names.map((n) => `${folder}\\${n}`);
}

function fillDrive(letter, drive) {
  const image = img.makePartition(dir, `${letter}.img`, drive);
  const host = fs.mkdtempSync(path.join(dir, "host-"));
  for (const folder of ["\\MEMOS", "\\DRAFTS", "\\REFUSE"])
    img.makeFolder(image, folder);
  for (const folder of [...ERASED_FOLDERS, "\\Kept Long Folder", ...(drive.spanFolder ? [drive.spanFolder] : [])])
    img.makeLongFolder(image, folder);
  const files = [...KEPT_FILES, ERASED.plain, ...ERASED.memos, ...ERASED.tree, ...DELETED, DELETED_BY_DEL, REFUSED];
  for (const p of files)
    img.putLongFile(image, p, contents(p), host);
  const span = `${drive.spanFolder}\\${SPAN_NAME}`;
  const padding = padTo(image, drive, drive.spanFolder, host);
  img.putLongFile(image, span, contents(span), host);
  const shorts = shortPaths(fs.readFileSync(image));
  img.mtoolsLong("mdel", "-i", image, ...[...DELETED, ...padding].map((p) => "::" + p.replace(/\\/g, "/")));
  // The filler takes all but FREE_MIB of the free space.
  const fat = new img.Fat(fs.readFileSync(image));
  const filler = path.join(host, "filler");
  fs.writeFileSync(filler, "");
  fs.truncateSync(filler, (fat.freeClusters().length * fat.clusterSize) - (FREE_MIB << 20));
  img.mtools("mcopy", "-i", image, filler, "::/FILLER.BIN");
  fs.rmSync(host, { recursive: true });
  return { image, span, padding, shorts };
}

// The 8.3 paths of the live entries, by their long paths (or their 8.3
// paths where they have no long name).
function shortPaths(bytes) {
  const fat = new img.Fat(bytes);
  const byLong = {};
  const walk = (cluster, longPrefix, shortPrefix) => {
    for (const e of fat.walk(cluster, shortPrefix).filter((x) => x.folder === cluster)) {
      const long = longPrefix + "\\" + (fat.longName(e).name ?? lastPart(e.path));
      byLong[long] = e.path;
      if ((e.attrib & 0x10) !== 0)
        walk(e.cluster, long, e.path);
    }
  };
  walk(0, "", "");
  return byLong;
}

// Free entries that keep more than their free mark: a name, attributes,
// times, a size or a first cluster. The folder of a refused case keeps
// them, as that case says.
function keptFields(bytes, exceptFolder) {
  const fat = new img.Fat(bytes);
  const except = exceptFolder ? fat.walk().find((e) => e.path === exceptFolder) : null;
  const folders = [0, ...fat.walk().filter((e) => (e.attrib & 0x10) !== 0 && e !== except && e.cluster !== except?.cluster)
    .map((e) => e.cluster)];
  return folders.flatMap((c) => fat.rawEntries(c)).filter((e) => e.deleted && e.raw.subarray(1).some((b) => b !== 0))
    .map((e) => `${e.name.slice(1)} attrib ${e.attrib} cluster ${e.cluster} size ${e.size} at ${e.offset}`);
}

const sha256 = (b) => crypto.createHash("sha256").update(b).digest("hex");

// The lines of fsck.fat's report, with the image's name and every number
// taken out; what it finds wrong is what a report has beyond that of the
// image it was made from.
function fsckReport(file) {
  const r = spawnSync("fsck.fat", ["-n", "-v", file], { encoding: "latin1" });
  return [...new Set((r.stdout + r.stderr).replaceAll(file, "IMAGE").split("\n").map((l) => l.replace(/\d+/g, "#").trim()))];
}
const complaints = (report, clean) => report.filter((l) => !clean.includes(l));

const erasedLine = (drive, shortPath) => progress(lastPart(shortPath), 32768, 1) + dosText(`PurgixD: erased file ${drive}:${shortPath} (1 passes)`);
const refusal = (drive, reason) => `PurgixD: could not erase the names of deleted files on drive ${drive}: (${reason})`;

const fixtures = {};
const runs = {};
let baseline;
after(() => fs.rmSync(dir, { recursive: true, force: true }));

function batchFor(lfn) {
  const lines = ["NOSECT 25 E"];
  const cases = [];
  for (const letter of Object.keys(DRIVES)) {
    const s = fixtures[letter].shorts;
    const d = (p) => `${letter}:${s[p]}`;
    lines.push(`DEL ${d(DELETED_BY_DEL)}`);
    const add = (name, args, stdout) => {
      cases.push({ name: `${letter}_${name}`, stdout });
      lines.push(...caseLines(`${letter}_${name}`, args));
    };
    add("disk", `-disk ${letter}:`, null);
    add("plain", `-file ${d(ERASED.plain)}`, BANNER + erasedLine(letter, s[ERASED.plain]));
    add("wildcard", `-file ${letter}:${s["\\MEMOS"]}\\*.TXT`, BANNER + ERASED.memos.map((p) => erasedLine(letter, s[p])).join(""));
    add("span", `-file ${d(fixtures[letter].span)}`, BANNER + erasedLine(letter, s[fixtures[letter].span]));
    const tree = [ERASED.tree[2], ERASED.tree[0], ERASED.tree[1]];
    add("tree", `-folder ${d(ERASED_FOLDERS[0])} -subfolders`, BANNER + tree.map((p) => erasedLine(letter, s[p])).join(""));
  }
  for (const [letter, how] of Object.entries(lfn ? REFUSALS : {})) {
    const s = fixtures[letter].shorts[REFUSED];
    lines.push(...how.helpers, ...caseLines(`${letter}_refused`, `-file ${letter}:${s}`));
    const result = how.deleted ? `PurgixD: erased file ${letter}:${s} (1 passes)` : `PurgixD: managed to wipe (1 passes) but not delete file ${letter}:${s}`;
    cases.push({ name: `${letter}_refused`, stdout: BANNER + progress(lastPart(s), 32768, 1) + dosText(refusal(letter, how.reason), result),
      exitCode: 1 });
  }
  if (lfn) {
    lines.push("echo gone> D:\\GONE.TXT", ...caseLines("D_folder", "-file D:\\GONE.TXT"));
    cases.push({ name: "D_folder", stdout: BANNER + progress("GONE.TXT", 32768, 1) + dosText(refusal("D", "not a FAT drive"),
      "PurgixD: erased file D:\\GONE.TXT (1 passes)"), exitCode: 1 });
  }
  return { batch: lines.join("\r\n") + "\r\n", cases };
}

before(async () => {
  for (const [letter, drive] of Object.entries(DRIVES)) {
    const made = fillDrive(letter, drive);
    const bytes = fs.readFileSync(made.image);
    fixtures[letter] = { ...made, bytes, report: fsckReport(made.image) };
  }
  checkFixtures();
  const disks = () => Object.entries(DRIVES).map(([letter, drive]) =>
    ({ letter, type: "hdd", image: img.withPartitionTable(fixtures[letter].bytes, drive.fat === 32 ? 0x0c : 0x06) }));
  for (const lfn of [true, false]) {
    const { batch, cases } = batchFor(lfn);
    const run = await runDos({ drives: disks(), files: programs, batch, dosVersion: "7.1", lfn, timeoutMs: 240000 });
    const images = {};
    for (const letter of Object.keys(DRIVES)) {
      images[letter] = img.withoutPartitionTable(run.images[letter]);
      fs.writeFileSync(path.join(dir, `${letter}.${lfn}.after.img`), images[letter]);
    }
    runs[lfn] = { got: splitCases(run.console), cases, images };
  }
  // The emulator's own COPY onto a fresh FAT32 drive, for what fsck.fat
  // finds after any write of the emulator's.
  const h = img.makePartition(dir, "H.img", DRIVES.C);
  const fresh = fsckReport(h);
  const copy = await runDos({ drives: [{ letter: "H", type: "hdd", image: img.withPartitionTable(fs.readFileSync(h), 0x0c) }],
    files: programs, batch: "COPY D:\\RUN.BAT H:\\\r\n", dosVersion: "7.1" });
  fs.writeFileSync(path.join(dir, "H.after.img"), img.withoutPartitionTable(copy.images.H));
  baseline = complaints(fsckReport(path.join(dir, "H.after.img")), fresh);
});

// The fixtures hold what the checks look for, so that each check can fail.
function checkFixtures() {
  for (const [letter, drive] of Object.entries(DRIVES)) {
    const { bytes, shorts, span, padding } = fixtures[letter];
    const fat = new img.Fat(bytes);
    assert.equal(fat.fat32, drive.fat === 32, letter);
    assert.equal(fat.clusterSize, drive.clusterKiB * 1024, letter);
    for (const p of [...KEPT_FILES, ERASED.plain, ...ERASED.memos, ...ERASED.tree, DELETED_BY_DEL, REFUSED, span])
      assert.ok(shorts[p], `${letter}: ${p}`);
    for (const p of [...DELETED, ...padding])
      assert.ok(shorts[p], `${letter}: ${p}`);
    const spanEntry = fat.walk().find((e) => e.path === shorts[span]);
    const perCluster = fat.clusterSize / 32;
    const index = fat.rawEntries(spanEntry.folder).findIndex((e) => e.offset === spanEntry.offset);
    assert.ok(index >= perCluster && index - 8 < perCluster, `${letter}: the span file's entries cross a cluster's end (${index})`);
    const text = img.nonZeroParts(bytes);
    assert.ok(found(text, pieces([...DELETED, ...padding].map(lastPart), [])).length > 0, `${letter}: deleted names`);
    assert.ok(keptFields(bytes).length >= DELETED.length, `${letter}: deleted entries keep their fields`);
    assert.ok(img.countOf(text, Buffer.from(MARKER)) > 0, letter);
  }
}

for (const lfn of [true, false]) {
  const api = lfn ? "with the long-name API" : "without the long-name API";
  for (const letter of Object.keys(DRIVES)) {
    const kind = `${letter}: FAT${DRIVES[letter].fat}, ${DRIVES[letter].clusterKiB} KiB clusters, ${api}`;

    test(`${kind}: every case says what it did`, () => {
      const { got, cases } = runs[lfn];
      for (const c of cases.filter((x) => x.name.startsWith(letter + "_"))) {
        const g = got[c.name];
        assert.ok(g, `case ${c.name} did not run`);
        if (c.stdout === null) {
          assert.equal(g.exitCode, 0, g.stdout);
          assert.ok(g.stdout.endsWith(dosText(`PurgixD: wiped free space on drive ${letter}: (1 passes)`)), g.stdout.slice(-300));
          assert.doesNotMatch(g.stdout, /failed|could not/);
        } else {
          assert.deepEqual(g, { stdout: c.stdout, stderr: "", exitCode: c.exitCode ?? 0 }, c.name);
        }
      }
    });

    test(`${kind}: no content, long name, 8.3 name or deleted entry's fields of what was erased or deleted is left`, () => {
      const bytes = runs[lfn].images[letter];
      const { shorts, span, padding } = fixtures[letter];
      const refused = lfn ? REFUSALS[letter] : undefined;
      const erasedFiles = [ERASED.plain, ...ERASED.memos, ...ERASED.tree, span, DELETED_BY_DEL, ...DELETED, ...padding];
      const keptNames = [...KEPT_FILES, "\\Kept Long Folder", "\\MEMOS", "\\DRAFTS", "\\REFUSE", "\\FILLER.BIN", REFUSED]
        .map(lastPart);
      const text = img.nonZeroParts(bytes);
      assert.equal(img.countOf(text, Buffer.from(MARKER)), 0);
      assert.equal(img.countOf(text, Buffer.from(REFUSED_MARKER)), refused ? 0 : 1);
      if (refused && !refused.deleted) {
        const fat = new img.Fat(bytes);
        const kept = fat.walk().find((e) => e.path === shorts[REFUSED]);
        assert.equal(kept.size, 0);
        assert.equal(fat.longName(kept).name, lastPart(REFUSED));
      }
      assert.deepEqual(found(text, pieces([...erasedFiles, ...ERASED_FOLDERS].map(lastPart), keptNames)), []);
      assert.deepEqual(entriesNamed(bytes, [...erasedFiles, ...ERASED_FOLDERS].map((p) => shorts[p])), []);
      assert.deepEqual(keptFields(bytes, refused ? "\\REFUSE" : null), []);
    });

    test(`${kind}: the kept files keep their contents, names and entries; fsck.fat finds nothing COPY does not cause`, () => {
      const bytes = runs[lfn].images[letter];
      const fat = new img.Fat(bytes);
      const old = new img.Fat(fixtures[letter].bytes);
      const shorts = fixtures[letter].shorts;
      const live = fat.walk().map((e) => e.path).sort();
      assert.deepEqual(live, ["\\DRAFTS", "\\FILLER.BIN", "\\MEMOS", "\\REFUSE", ...(lfn && REFUSALS[letter]?.deleted ? [] : [shorts[REFUSED]]),
        ...KEPT_FILES.map((p) => shorts[p]), shorts["\\Kept Long Folder"], ...(DRIVES[letter].spanFolder ? [shorts[DRIVES[letter].spanFolder]] : [])]
        .sort());
      for (const p of [...KEPT_FILES, "\\FILLER.BIN"]) {
        const now = fat.walk().find((e) => e.path === (shorts[p] ?? p));
        const was = old.walk().find((e) => e.path === (shorts[p] ?? p));
        assert.ok(now, p);
        assert.equal(sha256(fat.readFile(now)), sha256(old.readFile(was)), p);
        assert.ok(now.raw.equals(was.raw), `${p}: its 8.3 entry is as it was`);
        assert.ok(fat.longName(now).raw.equals(old.longName(was).raw), `${p}: its long-name entries are as they were`);
      }
      const found = complaints(fsckReport(path.join(dir, `${letter}.${lfn}.after.img`)), fixtures[letter].report);
      assert.deepEqual(found.filter((c) => DRIVES[letter].fat === 16 || !baseline.includes(c)), [], `COPY alone: ${baseline.join("; ")}`);
    });
  }
}

test("D: a folder of the emulator's, which no sector holds: -file says the names stay and ends with 1", () => {
  const { got, cases } = runs[true];
  assert.deepEqual(got.D_folder, { stdout: cases.find((c) => c.name === "D_folder").stdout, stderr: "", exitCode: 1 });
});
