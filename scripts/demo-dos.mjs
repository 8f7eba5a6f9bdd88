// Runs the demo's commands on the floppy image named by the argument,
// mounted as A: in the DOS emulator, shows what the program printed and
// writes the image back.
import fs from "node:fs";
import { runDos } from "../tests/dos/emulator.mjs";

const floppy = process.argv[2];
const commands = ["A:\\PURGIXD.EXE -folder A:\\SECRET -subfolders", "A:\\PURGIXD.EXE -disk A:"];
const batch = ["@echo off", ...commands.flatMap((c) => [`echo @@RUN ${c}`, c]), "echo @@STOP"].join("\r\n") + "\r\n";
const run = await runDos({ drives: [{ letter: "A", type: "floppy", image: fs.readFileSync(floppy) }], batch });
const shown = run.console.slice(run.console.indexOf("@@RUN"), run.console.indexOf("@@STOP"));
process.stdout.write(shown.replace(/@@RUN /g, "\nA:\\> "));
fs.writeFileSync(floppy, run.images.A);
