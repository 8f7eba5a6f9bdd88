// Large folder trees on DOS: 1,041 folders and chains of 32 levels, walked by
// -folder -subfolders and -disk, and the same walk with most of DOS's memory
// taken (LOADFIX), which must stop with one line and erase nothing more.
// Then the raw images.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { caseLines, runDos, splitCases } from "./emulator.mjs";
import * as img from "./fatimage.mjs";
import { BANNER, dosText, programsOrSkip } from "./testbed.mjs";

const programs = programsOrSkip();
const WIDE = Buffer.from("WIDE-SECRET-5e21");
const DEEP = Buffer.from("DEEP-SECRET-b803");
const SLACK = Buffer.from("SLACK-SECRET-9c4f");
const dir = img.tempDir();
const BRANCHES = 40;
const LEAVES = 25;
const LEVELS = 32;

// A host folder holding root\F0..F39\G0..G24 with one file in each leaf, and
// a chain of LEVELS folders named letter with a file on every level, copied
// into the image at once.
function plantTrees(image, root, chain, leafData, chainData) {
  const host = path.join(dir, "host");
  fs.rmSync(host, { recursive: true, force: true });
  for (let i = 0; i < BRANCHES; ++i) {
    for (let j = 0; j < LEAVES; ++j) {
      const leaf = path.join(host, root, `F${i}`, `G${j}`);
      fs.mkdirSync(leaf, { recursive: true });
      fs.writeFileSync(path.join(leaf, "X.TXT"), leafData(i, j));
    }
  }
  let level = path.join(host, chain);
  for (let i = 0; i < LEVELS; ++i) {
    fs.mkdirSync(level, { recursive: true });
    fs.writeFileSync(path.join(level, "Y.TXT"), chainData(i));
    level = path.join(level, chain);
  }
  img.mtools("mcopy", "-s", "-i", image, path.join(host, root), path.join(host, chain), "::/");
  fs.rmSync(host, { recursive: true, force: true });
}

const secret = (marker) => (i, j = 0) => Buffer.concat([marker, Buffer.from(` ${i} ${j}`)]);
const kept = (i, j = 0) => Buffer.from(`kept ${i} ${j} `.repeat(3));

// The slack of every kept file's last cluster below the named top folders
// filled with SLACK; returns how many files got them.
function plantSlack(image, tops) {
  const bytes = fs.readFileSync(image);
  const fat = new img.Fat(bytes);
  let planted = 0;
  for (const e of fat.walk().filter((x) => (x.attrib & 0x10) === 0 && tops.some((t) => x.path.startsWith(t + "\\")))) {
    const start = fat.clusterOffset(fat.chain(e.cluster).at(-1)) + (e.size % fat.clusterSize);
    const length = fat.clusterSize - (e.size % fat.clusterSize);
    Buffer.alloc(length, SLACK).copy(bytes, start);
    if (img.countOf(bytes.subarray(start, start + length), SLACK) > 0)
      ++planted;
  }
  fs.writeFileSync(image, bytes);
  return planted;
}

function keptFiles(bytes) {
  const fat = new img.Fat(bytes);
  return fat.walk().filter((e) => (e.attrib & 0x10) === 0).map((e) => `${e.path} ${fat.readFile(e).toString("latin1")}`).sort();
}

// LOADFIX takes this many KiB of DOS's memory while the program runs: what
// is left holds about 650 of the floppy's 1,041 folders, with a program of
// 28,512 bytes and as much less as the program is larger. Its own two lines
// come before the program's output and after the exit code.
const TAKEN_KIB = 470 - Math.ceil((programs["PURGIXD.EXE"].length - 28512) / 1024);
const lowMemoryLines = (name, args) => [`echo @@CASE ${name}`, `LOADFIX -${TAKEN_KIB} ERRFILE.COM ERR.TXT PURGIXD.EXE ${args}`,
  "type ERR.TXT", "echo @@DONE"];
function withoutLoadfix(got) {
  const taken = dosText(`${TAKEN_KIB} kb allocated.`);
  const freed = dosText(`${TAKEN_KIB} kb freed.`);
  assert.ok(got.stdout.startsWith(taken) && got.stderr.startsWith(freed), JSON.stringify(got).slice(0, 300));
  return { ...got, stdout: got.stdout.slice(taken.length), stderr: got.stderr.slice(freed.length) };
}

const CASES = [
  ["wide_low_memory", lowMemoryLines("wide_low_memory", "-folder A:\\WIDE -subfolders")],
  ["disk_low_memory", lowMemoryLines("disk_low_memory", "-disk C:")],
  ["wide", caseLines("wide", "-folder C:\\WIDE -subfolders -silent")],
  ["deep", caseLines("deep", "-folder C:\\A -subfolders -silent")],
  ["disk", caseLines("disk", "-disk C: -silent")],
];

after(() => fs.rmSync(dir, { recursive: true, force: true }));

let cases;
let planted;
const images = {};
const before_ = {};
before(async () => {
  const c = img.makeImage(dir, "c.img", "hdd");
  plantTrees(c, "WIDE", "A", secret(WIDE), secret(DEEP));
  plantTrees(c, "TIPS", "B", kept, kept);
  planted = plantSlack(c, ["\\TIPS", "\\B"]);
  const a = img.makeImage(dir, "a.img", "floppy");
  plantTrees(a, "WIDE", "A", secret(WIDE), secret(DEEP));
  before_.C = fs.readFileSync(c);
  before_.A = fs.readFileSync(a);
  const run = await runDos({
    drives: [
      { letter: "C", type: "hdd", image: img.withPartitionTable(before_.C) },
      { letter: "A", type: "floppy", image: before_.A },
    ],
    files: programs,
    batch: CASES.flatMap(([, lines]) => lines).join("\r\n") + "\r\n",
  });
  cases = splitCases(run.console);
  images.C = img.withoutPartitionTable(run.images.C);
  images.A = run.images.A;
  for (const [letter, bytes] of Object.entries(images))
    fs.writeFileSync(path.join(dir, `${letter}.after.img`), bytes);
});

const folders = (bytes, top) => new img.Fat(bytes).walk().filter((e) => (e.attrib & 0x10) !== 0 && (e.path + "\\").startsWith(top + "\\"));

test("the trees are as large as planted", () => {
  assert.equal(folders(before_.C, "\\WIDE").length, 1 + BRANCHES + BRANCHES * LEAVES);
  assert.equal(folders(before_.C, "\\A").length, LEVELS);
  assert.equal(folders(before_.C, "\\TIPS").length, 1 + BRANCHES + BRANCHES * LEAVES);
  assert.equal(planted, BRANCHES * LEAVES + LEVELS);
});

test("-folder -subfolders removes a tree of 1,041 folders and a chain of 32 levels whole", () => {
  for (const name of ["wide", "deep"]) {
    assert.deepEqual(cases[name], { stdout: BANNER, stderr: "", exitCode: 0 }, name);
  }
  assert.deepEqual(folders(images.C, "\\WIDE"), []);
  assert.deepEqual(folders(images.C, "\\A"), []);
  assert.equal(img.countOf(images.C, WIDE), 0);
  assert.equal(img.countOf(images.C, DEEP), 0);
});

test("-disk reaches the tip of every file in 1,073 folders and keeps the files", () => {
  assert.deepEqual(cases.disk, { stdout: BANNER, stderr: "", exitCode: 0 });
  assert.equal(img.countOf(images.C, SLACK), 0);
  assert.deepEqual(keptFiles(images.C), keptFiles(before_.C).filter((f) => !/^\\(WIDE|A)\\/.test(f)));
});

// The walk stops at the first folder that finds no memory: that folder and
// everything after it keep their files, nothing is removed.
test("out of memory in -folder: one line naming the folder, its files kept, nothing removed, exit code 1", () => {
  const got = withoutLoadfix(cases.wide_low_memory);
  assert.equal(got.stderr, "");
  // The walk comes before any file is erased.
  const m = /^PurgixD: not enough memory to list folder (A:\\WIDE\\F(\d+)\\G(\d+))\r\n\r\|/.exec(got.stdout.slice(BANNER.length));
  assert.ok(got.stdout.startsWith(BANNER) && m, got.stdout.slice(0, 400));
  assert.equal(got.stdout.match(/not enough memory/g).length, 1);
  assert.ok(got.stdout.endsWith(dosText("PurgixD: failed to remove A:\\WIDE")), got.stdout.slice(-300));
  assert.equal(got.exitCode, 1);
  const [i, j] = [Number(m[2]), Number(m[3])];
  assert.ok(i > 0 && i < BRANCHES - 1, `ran out at ${m[1]}: too early or too late for the test to mean something`);
  assert.equal(folders(images.A, "\\WIDE").length, 1 + BRANCHES + BRANCHES * LEAVES, "every folder stays");
  const left = keptFiles(images.A).filter((f) => f.startsWith("\\WIDE\\"));
  assert.ok(left.includes(`\\WIDE\\F${i}\\G${j}\\X.TXT ${secret(WIDE)(i, j).toString("latin1")}`), "the folder named keeps its file");
  // Kept: the folder named and those listed after it, in the order of the
  // walk (names sorted as text: G1 < G10 < G2).
  const after_ = (a, b) => (`F${a}` > `F${i}`) || (a === i && `G${b}` >= `G${j}`);
  for (const f of left) {
    const [, a, b] = /F(\d+)\\G(\d+)/.exec(f).map(Number);
    assert.ok(after_(a, b), `${f} was listed before the folder that ran out, so it should be gone`);
  }
  assert.ok(left.length < BRANCHES * LEAVES && left.length > 0, String(left.length));
  const check = img.checkFileSystem(path.join(dir, "A.after.img"));
  assert.ok(check.clean, check.report);
});

test("out of memory in -disk: one line naming the folder, no cluster-tip summary, exit code 1", () => {
  const got = withoutLoadfix(cases.disk_low_memory);
  assert.equal(got.stderr, "");
  assert.equal((got.stdout.match(/PurgixD: not enough memory to list folder C:\\\S+\r\n/g) ?? []).length, 1, got.stdout.slice(0, 400));
  assert.ok(!got.stdout.includes("wiped cluster tips"), "tips it did not reach are not reported wiped");
  assert.ok(got.stdout.endsWith(dosText("PurgixD: wiped free space on drive C: (1 passes)")), got.stdout.slice(-300));
  assert.equal(got.exitCode, 1);
});

test("the file systems are clean afterwards", () => {
  const check = img.checkFileSystem(path.join(dir, "C.after.img"));
  assert.ok(check.clean, check.report);
});
