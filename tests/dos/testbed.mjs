// What every DOS test group shares: the programs put on drive D:, the
// expected banner, usage and progress line, and the skip when the
// emulator is not installed (scripts/bootstrap installs it).
import fs from "node:fs";
import { available } from "./emulator.mjs";

export const SKIPPED = 77;

export function programsOrSkip() {
  const exe = process.env.PURGIXD_EXE;
  const helpers = [process.env.ERRFILE_COM, process.env.NOSECT_COM];
  if (!available || !exe || !fs.existsSync(exe) || helpers.some((h) => !h || !fs.existsSync(h))) {
    console.log("skipped: the DOS emulator or the built programs are missing (run scripts/bootstrap and make dos)");
    process.exit(SKIPPED);
  }
  return { "PURGIXD.EXE": fs.readFileSync(exe), "ERRFILE.COM": fs.readFileSync(helpers[0]), "NOSECT.COM": fs.readFileSync(helpers[1]) };
}

// DOS text: every line ends in CR LF.
export function dosText(...lines) {
  return lines.map((l) => l + "\r\n").join("");
}

export const BANNER = dosText(
  "PurgixD - data eraser, version 5.1.4770.0",
  "Copyright (C) 2026 the PurgixD developers. Erased data cannot be brought back.",
  "");

export const USAGE = BANNER + dosText(
  "Usage:",
  "  purgixd [Data] [-passes passes] [-verify] [-silent]",
  "",
  "  Data:",
  "",
  "    -file\tdata [-nodel]",
  "    -folder\tdata [-subfolders] [-keepfolder]",
  "    -disk\tdrive: [-notips]",
  "    -allfiles\tdrive:",
  "",
  "  Parameters:",
  "",
  "    -file\t\tErase file(s) (wildcards allowed)",
  "     -nodel\t\t Do not delete file(s) after erasing",
  "    -folder\t\tErase all files in the folder",
  "     -subfolders\t Include subfolders",
  "     -keepfolder\t Do not delete the folder",
  "    -disk\t\tErase unused space on the drive",
  "     -notips\t\t Do not erase cluster tip area",
  "    -allfiles\t\tErase all files on a drive",
  "    -passes\t\tNumber of overwriting passes (default 1)",
  "    -verify\t\tRead back and compare what the last pass wrote",
  "    -silent\t\tNothing to standard output");

export const CLEAR = "\r" + " ".repeat(79) + "\r";

// The overwrite engine's lines for a range of size bytes in
// 32 KiB blocks: drawn before each block and after each pass, then cleared.
// The percentages of the tests' ranges are exact in two decimals.
export function progress(showName, size, passes) {
  const blocks = [];
  for (let left = size; left > 0; left -= Math.min(left, 32768))
    blocks.push(Math.min(left, 32768));
  const total = size * passes;
  let wiped = 0;
  let percent = 0;
  let filled = 0;
  let text = "";
  const draw = () => {
    const bar = "=".repeat(filled > 0 && filled <= 54 ? filled : 0).padEnd(54, " ");
    text += `\r|${bar}| ${showName} | ${percent.toFixed(2)}%`;
  };
  for (let pass = 0; pass < passes; ++pass) {
    for (const block of blocks) {
      draw();
      wiped += block;
      const exact = (wiped / total) * 100;
      percent = Math.fround(exact);
      filled = Math.trunc(exact * Math.fround(0.54) + 0.5);
    }
    draw();
  }
  return text + CLEAR;
}

// The range an erased file is overwritten over: its length rounded down to
// 32 KiB, plus 32 KiB.
export function wipeRange(length) {
  return Math.floor(length / 32768) * 32768 + 32768;
}
