// Folders on DOS: -folder with and without -subfolders, -keepfolder, a root
// refused, and -allfiles answered y (a key sent to the emulator), met with the end of its input, and
// with -silent, each on its own image; then the raw images.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { KEY, caseLines, runDos, splitCases } from "./emulator.mjs";
import * as img from "./fatimage.mjs";
import { BANNER, dosText, programsOrSkip, progress } from "./testbed.mjs";

const programs = programsOrSkip();
const MARKER = "FOLDER-SECRET-91c2";
const KEPT = "KEPT-CONTENT-5d0e";
const dir = img.tempDir();
const secret = (name) => `${MARKER} ${name}\r\n`.repeat(3);

function fillTree(image) {
  for (const folder of ["\\TEMP", "\\TEMP\\SUB", "\\TEMP\\HID", "\\KEEPSUB", "\\KEEPSUB\\SUB", "\\KF"])
    img.makeFolder(image, folder);
  img.setAttributes(image, "\\TEMP\\HID", "+h");
  img.putFile(image, "\\TEMP\\A.TXT", secret("A"), dir);
  img.putFile(image, "\\TEMP\\SUB\\B.TXT", secret("B"), dir);
  img.putFile(image, "\\TEMP\\HID\\C.TXT", secret("C"), dir);
  img.putFile(image, "\\KEEPSUB\\X.TXT", secret("X"), dir);
  img.putFile(image, "\\KEEPSUB\\SUB\\Y.TXT", KEPT, dir);
  img.putFile(image, "\\KF\\Z.TXT", secret("Z"), dir);
}

function fillDrive(image) {
  img.makeFolder(image, "\\DOCS");
  img.makeFolder(image, "\\DOCS\\OLD");
  img.putFile(image, "\\ROOT.TXT", secret("root"), dir);
  img.putFile(image, "\\DOCS\\D.TXT", secret("D"), dir);
  img.putFile(image, "\\DOCS\\OLD\\E.TXT", secret("E"), dir);
  img.setAttributes(image, "\\DOCS\\OLD\\E.TXT", "+r", "+s");
}

const erased = (path, name) => progress(name, 32768, 1) + dosText(`PurgixD: erased file ${path}`.replace(/$/, " (1 passes)"));
const CASES = [
  ["folder_subfolders", "-folder C:\\TEMP -subfolders",
    BANNER + erased("C:\\TEMP\\SUB\\B.TXT", "B.TXT") + erased("C:\\TEMP\\HID\\C.TXT", "C.TXT") + erased("C:\\TEMP\\A.TXT", "A.TXT"), 0],
  ["folder_without_subfolders", "-folder C:\\KEEPSUB\\",
    BANNER + erased("C:\\KEEPSUB\\X.TXT", "X.TXT") + dosText("PurgixD: failed to remove C:\\KEEPSUB"), 1],
  ["keepfolder", "-folder C:\\KF -keepfolder", BANNER + erased("C:\\KF\\Z.TXT", "Z.TXT"), 0],
  ["root_refused", "-folder C:\\KF\\..", BANNER + dosText("PurgixD: refused to erase root folder C:\\KF\\.."), 1],
  // Relative to the drive's current folder, the root: DOS resolves it.
  ["root_relative_refused", "-folder C:KF\\..", BANNER + dosText("PurgixD: refused to erase root folder C:KF\\.."), 1],
  ["allfiles_yes", "-allfiles E:", null, 0],
  // Its input is NUL: a key sent for this second question was seen to be
  // lost now and then, the end of input never is; either answer is a No.
  ["allfiles_no", "-allfiles f:\\ <NUL", null, 1],
  ["allfiles_silent", "-allfiles G: -silent", BANNER, 0],
];
const PROMPT = (drive) => `Are you sure you want to erase all files on drive ${drive}: [y/N]? `;

after(() => fs.rmSync(dir, { recursive: true, force: true }));

let cases;
let consoleText;
const images = {};
const before_ = {};
before(async () => {
  const c = img.makeImage(dir, "c.img", "hdd");
  fillTree(c);
  const drives = [{ letter: "C", type: "hdd", image: img.withPartitionTable(fs.readFileSync(c)) }];
  for (const letter of ["E", "F", "G"]) {
    const floppy = img.makeImage(dir, `${letter}.img`, "floppy");
    fillDrive(floppy);
    before_[letter] = fs.readFileSync(floppy);
    drives.push({ letter, type: "floppy", image: before_[letter] });
  }
  const batch = CASES.flatMap(([name, args]) => caseLines(name, args)).join("\r\n") + "\r\n";
  const run = await runDos({
    drives,
    files: programs,
    batch,
    // The console stream shows a line only once it ends, so the answer goes
    // in when the program has written its banner; DOS keeps it until the
    // question reads them.
    keys: [
      { after: "@@CASE allfiles_yes\r\n" + BANNER, codes: [[KEY.Y], [KEY.ENTER]] },
    ],
  });
  consoleText = run.console;
  cases = splitCases(run.console);
  images.C = img.withoutPartitionTable(run.images.C);
  for (const letter of ["E", "F", "G"])
    images[letter] = run.images[letter];
  for (const [letter, bytes] of Object.entries(images))
    fs.writeFileSync(path.join(dir, `${letter}.after.img`), bytes);
});

const livePaths = (letter) => new img.Fat(images[letter]).walk().map((e) => e.path).sort();

const ALL_ERASED_ON_E = ["\\DOCS\\OLD\\E.TXT", "\\DOCS\\D.TXT", "\\ROOT.TXT"];
function allFilesOutput(drive) {
  const names = ALL_ERASED_ON_E.map((p) => p.slice(p.lastIndexOf("\\") + 1));
  return ALL_ERASED_ON_E.map((p, i) => erased(`${drive}:${p}`, names[i])).join("");
}
const EXPECTED = {
  // The program's own output; DOS's echo of the answer is not part of it.
  allfiles_yes: BANNER + PROMPT("E") + allFilesOutput("E"),
  allfiles_no: BANNER + PROMPT("f") + dosText("Operation canceled."),
};

for (const [name, , stdout, exitCode] of CASES) {
  test(`output and exit code: ${name}`, () => {
    const got = cases[name];
    assert.ok(got, `case ${name} did not run; console:\n${consoleText}`);
    assert.equal(got.stdout, stdout ?? EXPECTED[name]);
    assert.equal(got.stderr, "");
    assert.equal(got.exitCode, exitCode);
  });
}

test("C: the erased folders are gone, the kept ones stay, nothing else changed", () => {
  const live = livePaths("C");
  assert.deepEqual(live, ["\\KEEPSUB", "\\KEEPSUB\\SUB", "\\KEEPSUB\\SUB\\Y.TXT", "\\KF"]);
  assert.equal(img.countOf(images.C, Buffer.from(MARKER)), 0);
  assert.equal(img.countOf(images.C, Buffer.from(KEPT)), 1, "the file in the subfolder left out is untouched");
});

test("E: and G: have no file and no folder left, and no marker", () => {
  for (const letter of ["E", "G"]) {
    assert.deepEqual(livePaths(letter), [], letter);
    assert.equal(img.countOf(images[letter], Buffer.from(MARKER)), 0, letter);
  }
});

test("F: asked at the end of input is exactly as it was", () => {
  assert.ok(images.F.equals(before_.F));
});

test("every file system is clean afterwards", () => {
  for (const letter of Object.keys(images)) {
    const check = img.checkFileSystem(path.join(dir, `${letter}.after.img`));
    assert.ok(check.clean, `${letter}: ${check.report}`);
  }
});
