// -disk on DOS: on a FAT16 hard disk with markers planted in the
// slack of kept files' last clusters and in free clusters, -notips on a FAT12
// floppy, and an invalid drive; then the raw images.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { caseLines, runDos, splitCases } from "./emulator.mjs";
import * as img from "./fatimage.mjs";
import { BANNER, CLEAR, dosText, programsOrSkip } from "./testbed.mjs";

const programs = programsOrSkip();
const SLACK = Buffer.from("SLACK-SECRET-44b1");
const FREE = Buffer.from("FREE-SECRET-0a7e");
const dir = img.tempDir();

const KEPT = [
  { path: "\\KEEP\\SMALL.TXT", length: 100, attrib: ["+r", "+h"] },
  { path: "\\BIG.BIN", length: 5000, attrib: ["+s"] },
  { path: "\\DOCS\\MID.TXT", length: 2047, attrib: [] },
];

function pattern(marker, length) {
  return Buffer.alloc(length, marker);
}

// Kept files, a deleted file whose data stays in free clusters, then the
// slack of every kept file's last cluster and every free cluster filled
// with markers, straight into the image.
function prepare(image) {
  img.makeFolder(image, "\\KEEP");
  img.makeFolder(image, "\\DOCS");
  KEPT.forEach((f, i) => {
    const data = Buffer.alloc(f.length, String.fromCharCode(65 + i));
    img.putFile(image, f.path, data, dir);
    if (f.attrib.length)
      img.setAttributes(image, f.path, ...f.attrib);
  });
  img.putFile(image, "\\GONE.TXT", pattern(FREE, 20000), dir);
  img.deleteFile(image, "\\GONE.TXT");
  const bytes = fs.readFileSync(image);
  const fat = new img.Fat(bytes);
  let slackMarkers = 0;
  for (const e of fat.walk().filter((x) => (x.attrib & 0x10) === 0)) {
    const last = fat.chain(e.cluster).at(-1);
    const used = e.size % fat.clusterSize;
    const start = fat.clusterOffset(last) + used;
    const length = fat.clusterSize - used;
    pattern(SLACK, length).copy(bytes, start);
    slackMarkers += img.countOf(bytes.subarray(start, start + length), SLACK);
  }
  for (const c of fat.freeClusters().slice(0, 300))
    pattern(FREE, fat.clusterSize).copy(bytes, fat.clusterOffset(c));
  fs.writeFileSync(image, bytes);
  return slackMarkers;
}

// What a kept file is: its entry's bytes (name, attributes, times, first
// cluster, size) and its contents.
function keptState(bytes) {
  const fat = new img.Fat(bytes);
  return KEPT.map((f) => {
    const e = fat.walk().find((x) => x.path === f.path);
    return { path: f.path, entry: Buffer.from(e.raw).toString("hex"), contents: fat.readFile(e).toString("hex") };
  });
}

const CASES = [
  ["disk_tips_and_free_space", "-disk C:"],
  ["notips_two_passes", "-disk a: -notips -passes 2"],
  ["invalid_drive", "-disk Q:"],
  ["clamped_passes", "-disk B: -passes 70000"],
];

after(() => fs.rmSync(dir, { recursive: true, force: true }));

let cases;
let slackOnFloppy;
const state = {};
const images = {};
before(async () => {
  const c = img.makeImage(dir, "c.img", "hdd");
  const a = img.makeImage(dir, "a.img", "floppy");
  prepare(c);
  slackOnFloppy = prepare(a);
  state.C = keptState(fs.readFileSync(c));
  state.A = keptState(fs.readFileSync(a));
  const run = await runDos({
    drives: [
      { letter: "C", type: "hdd", image: img.withPartitionTable(fs.readFileSync(c)) },
      { letter: "A", type: "floppy", image: fs.readFileSync(a) },
      { letter: "B", type: "floppy", image: fs.readFileSync(img.makeImage(dir, "b.img", "floppy")), readOnly: true },
    ],
    files: programs,
    batch: CASES.flatMap(([name, args]) => caseLines(name, args)).join("\r\n") + "\r\n",
  });
  cases = splitCases(run.console);
  images.C = img.withoutPartitionTable(run.images.C);
  images.A = run.images.A;
  for (const [letter, bytes] of Object.entries(images))
    fs.writeFileSync(path.join(dir, `${letter}.after.img`), bytes);
});

// The cluster-tip line of the file with counter n: the three-character
// marker at n mod 54.
function tipLine(n, drive) {
  const bar = Array(54).fill(" ");
  for (let i = 0; i < 3; ++i)
    bar[(n + i) % 54] = "=";
  return `\r|${bar.join("")}| ${drive}: (Cluster tips)`;
}

test("-disk C: draws one cluster-tip line per file, sums up, then wipes the free space", () => {
  const got = cases.disk_tips_and_free_space;
  assert.equal(got.exitCode, 0);
  assert.equal(got.stderr, "");
  // Folders are walked deepest first: \DOCS, \KEEP, then the root.
  const tips = [0, 1, 2].map((n) => tipLine(n, "C")).join("") + CLEAR + dosText("PurgixD: wiped cluster tips on drive C: (1 passes)");
  assert.ok(got.stdout.startsWith(BANNER + tips), got.stdout.slice(0, 600));
  const freeSpace = got.stdout.slice((BANNER + tips).length);
  assert.match(freeSpace, /^(\r\|[= ]{54}\| C: \(Drive\) \| \d+\.\d\d%)+\r {79}\rPurgixD: wiped free space on drive C: \(1 passes\)\r\n$/);
  assert.ok(freeSpace.includes("| C: (Drive) | 100.00%"));
});

test("C: no marker is left in any slack or free cluster", () => {
  assert.equal(img.countOf(images.C, SLACK), 0);
  assert.equal(img.countOf(images.C, FREE), 0);
});

test("C: the kept files' entries (attributes, date, time, size) and contents are unchanged", () => {
  assert.deepEqual(keptState(images.C), state.C);
});

test("no temporary file is left and the file systems are clean", () => {
  for (const letter of ["C", "A"]) {
    const names = new img.Fat(images[letter]).walk().map((e) => e.path);
    assert.deepEqual(names.filter((n) => /PRXD/i.test(n)), [], letter);
    const check = img.checkFileSystem(path.join(dir, `${letter}.after.img`));
    assert.ok(check.clean, `${letter}: ${check.report}`);
  }
});

test("-notips wipes only the free space: the slack keeps its markers", () => {
  const got = cases.notips_two_passes;
  assert.equal(got.exitCode, 0);
  assert.ok(!got.stdout.includes("Cluster tips"));
  assert.ok(got.stdout.endsWith(CLEAR + dosText("PurgixD: wiped free space on drive A: (2 passes)")));
  assert.equal(img.countOf(images.A, SLACK), slackOnFloppy);
  assert.equal(img.countOf(images.A, FREE), 0);
  assert.deepEqual(keptState(images.A), state.A);
});

// DOS says "invalid drive" at the listing, which is a failed listing (not
// "no file"); no tip was reached, so there is no summary.
test("an invalid drive: a failed listing, no cluster-tip summary, then the free-space failure", () => {
  const got = cases.invalid_drive;
  assert.equal(got.stdout, BANNER + CLEAR + dosText("PurgixD: failed to list folder Q:\\") + CLEAR + dosText(
    "PurgixD: failed to get the amount of free space on drive Q:"));
  assert.equal(got.stderr, "");
  assert.equal(got.exitCode, 1);
});

// An empty write-protected floppy: its tips are all done at once and the
// summary shows the clamped count; the temporary file cannot be made.
test("the pass count is clamped to 65535", () => {
  assert.deepEqual(cases.clamped_passes, {
    stdout: BANNER + CLEAR + dosText("PurgixD: wiped cluster tips on drive B: (65535 passes)", "PurgixD: failed to create a temporary file"),
    stderr: "",
    exitCode: 1,
  });
});
