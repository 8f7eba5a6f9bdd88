// -report on DOS: -file on a FAT12 floppy, with a name in code page 437
// beyond ASCII, and -disk on the same floppy, each report written to the
// FAT16 hard disk. Every report is checked by tests/report/report_check.py
// (the schema, the rules between its fields, its run's console lines), then
// against what its case expects.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { caseLines, runDos, splitCases } from "./emulator.mjs";
import * as img from "./fatimage.mjs";
import { programsOrSkip } from "./testbed.mjs";

const programs = programsOrSkip();
const CHECKER = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "report", "report_check.py");
const dir = img.tempDir();
// E with acute (U+00C9) is 90h in code page 437, the emulator's.
const CAFE_437 = Buffer.from([0x43, 0x41, 0x46, 0x90]);

// The -file case's standard output goes to a file on C: (with the exit
// code ERRFILE adds after it): the emulator's console stream drops the
// bytes beyond ASCII that the name's line holds.
const FILE_CASE = "ERRFILE ERR.TXT PURGIXD.EXE -file A:\\DATA\\*.* -report C:\\FILES.JSN > C:\\FILES.OUT";
const CASES = [
  ["disk", "-disk A: -report C:\\DISK.JSN"],
  // A report that would be a match of the pattern: refused, nothing touched.
  ["inside", "-file C:\\*.JSN -report C:\\NEW.JSN"],
];

after(() => fs.rmSync(dir, { recursive: true, force: true }));

// The 8.3 name of a directory entry made under a stand-in name is set to
// the code page's bytes in the image itself, as DOS would have stored it.
function renameEntry(image, from, to) {
  const bytes = fs.readFileSync(image);
  const at = bytes.indexOf(Buffer.from(from, "latin1"));
  assert.ok(at >= 0, `entry ${from}`);
  to.copy(bytes, at);
  fs.writeFileSync(image, bytes);
}

let cases;
const reports = {};
before(async () => {
  const floppy = img.makeImage(dir, "a.img", "floppy");
  const disk = img.makeImage(dir, "c.img", "hdd");
  img.putFile(disk, "\\OLD.JSN", "OLD-REPORT", dir);
  img.makeFolder(floppy, "\\DATA");
  img.putFile(floppy, "\\DATA\\SECRET.TXT", "REPORT-SECRET ".repeat(3000), dir);
  img.putFile(floppy, "\\DATA\\CAFX.TXT", "cafe", dir);
  renameEntry(floppy, "CAFX    TXT", CAFE_437);
  const batch = [FILE_CASE, ...CASES.flatMap(([name, args]) => caseLines(name, args))].join("\r\n") + "\r\n";
  const run = await runDos({
    drives: [
      { letter: "A", type: "floppy", image: fs.readFileSync(floppy) },
      { letter: "C", type: "hdd", image: img.withPartitionTable(fs.readFileSync(disk)) },
    ],
    files: programs,
    batch,
  });
  cases = splitCases(run.console);
  const fat = new img.Fat(img.withoutPartitionTable(run.images.C));
  for (const name of ["FILES.JSN", "DISK.JSN", "FILES.OUT", "OLD.JSN", "NEW.JSN"]) {
    const entry = fat.walk().find((e) => e.path === `\\${name}`);
    if (entry)
      reports[name] = fat.readFile(entry);
  }
  reports.leftovers = fat.walk().filter((e) => e.path.startsWith("\\PRXR")).map((e) => e.path);
  const out = reports["FILES.OUT"]?.toString("latin1") ?? "";
  const exit = /@@EXIT (\d)\r\n$/.exec(out);
  cases.file = { stdout: out.slice(0, exit ? exit.index : out.length), exitCode: exit ? Number(exit[1]) : -1, stderr: "" };
});

// report_check.py on a report and its case's standard output.
function checked(name, caseName) {
  const reportPath = path.join(dir, name);
  const outPath = path.join(dir, `${caseName}.out`);
  fs.writeFileSync(reportPath, reports[name]);
  fs.writeFileSync(outPath, Buffer.from(cases[caseName].stdout, "latin1"));
  const r = spawnSync("/usr/bin/python3", [CHECKER, reportPath, outPath], { encoding: "utf8" });
  assert.equal(r.status, 0, r.stdout + r.stderr);
  return JSON.parse(reports[name].toString("utf8"));
}

test("-file: the report passes the checks and names the code page 437 name in UTF-8", () => {
  assert.ok(reports["FILES.JSN"], "no report on C:");
  assert.equal(cases.file.exitCode, 0, cases.file.stdout + cases.file.stderr);
  const report = checked("FILES.JSN", "file");
  assert.equal(report.tool.platform, "dos");
  assert.equal(report.clock, "local");
  assert.equal(report.host.name, null);
  assert.match(report.host.os, /^DOS \d+\.\d\d$/);
  assert.match(report.started_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$/);
  const paths = report.targets.map((t) => [t.path, t.outcome]).sort();
  assert.deepEqual(paths, [["A:\\DATA\\CAF\u00c9.TXT", "erased"], ["A:\\DATA\\SECRET.TXT", "erased"]]);
  assert.ok(report.targets.every((t) => !("path_bytes_b64" in t)), "every name is valid in the code page");
  const secret = report.targets.find((t) => t.path.endsWith("SECRET.TXT"));
  assert.equal(secret.size_bytes, 42000);
  assert.equal(secret.bytes_overwritten, 65536);
});

test("-disk: the free space of the floppy, filled, and the report passes the checks", () => {
  assert.ok(reports["DISK.JSN"], "no report on C:");
  assert.equal(cases.disk.exitCode, 0, cases.disk.stdout + cases.disk.stderr);
  const report = checked("DISK.JSN", "disk");
  const space = report.targets.at(-1);
  assert.equal(space.kind, "free_space");
  assert.equal(space.path, "A:");
  assert.equal(space.outcome, "erased");
  assert.ok(space.free_space.fill_files >= 1 && space.free_space.fill_bytes > 1000000, JSON.stringify(space));
  assert.equal(space.free_space.unreached_bytes, 0);
  assert.equal(space.free_space.deleted_names_cleared, true);
});

test("a report inside what is erased is refused before anything is touched", () => {
  assert.equal(cases.inside.exitCode, 1);
  assert.equal(cases.inside.stdout, "");
  assert.ok(cases.inside.stderr.startsWith("PurgixD: the report C:\\NEW.JSN lies inside what is to be erased\r\n"), cases.inside.stderr);
  assert.ok(cases.inside.stderr.includes("Usage:"), cases.inside.stderr);
  assert.equal(reports["OLD.JSN"]?.toString("latin1"), "OLD-REPORT");
  assert.equal(reports["NEW.JSN"], undefined);
});

test("no temporary file of a report is left on C:", () => {
  assert.deepEqual(reports.leftovers, []);
});
