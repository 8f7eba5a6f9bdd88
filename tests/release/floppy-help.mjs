// node floppy-help.mjs IMAGE: runs A:\PURGIXD.EXE -help from the floppy image
// in the DOS emulator and prints what the console showed, then FAILED if the
// program's exit code was not 0.
import fs from "node:fs";
import { runDos } from "../dos/emulator.mjs";

const batch = ["@echo off", "echo @@RUN", "A:\\PURGIXD.EXE -help", "if errorlevel 1 echo FAILED", "echo @@STOP"]
  .join("\r\n") + "\r\n";
const run = await runDos({ drives: [{ letter: "A", type: "floppy", image: fs.readFileSync(process.argv[2]) }], batch });
process.stdout.write(run.console.slice(run.console.indexOf("@@RUN\r\n") + 7, run.console.indexOf("@@STOP")));
