// Runs one batch of DOS commands in the DOSBox-X core of the npm package
// "emulators" (headless, WebAssembly) and hands back what the console showed
// and the disk images as the emulator left them. One start per group of
// cases: the batch marks each case with @@CASE and its errorlevel with
// @@EXIT, and splitCases() takes the console apart again.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const toolsDir = process.env.PURGIXD_DOS_TOOLS && path.resolve(process.env.PURGIXD_DOS_TOOLS);
const require = createRequire(import.meta.url);
const END_MARK = "@@END@@";

function loadEmulators() {
  const dist = path.join(toolsDir, "node_modules/emulators/dist/");
  require(path.join(dist, "emulators.js"));
  const emulators = globalThis.emulators;
  emulators.pathPrefix = dist;
  return emulators;
}

// Key codes of the emulator's keyboard (those of GLFW).
export const KEY = { ENTER: 257, LEFT_CTRL: 341, PAUSE: 284, C: 67, N: 78, Y: 89 };

// drives: [{ letter, image (Buffer), type: "floppy" | "hdd", readOnly }]
// files: { NAME: Buffer } put on drive D:, a folder of the emulator's own.
// keys: [{ after: text, delayMs, codes: [[...chord], ...] }]: once the
// console shows the text (after the previous key's text) and delayMs more
// have passed, each chord is pressed in turn.
// dosVersion: the version the emulator's DOS reports ("7.1" mounts FAT32
// and offers the long-name API); lfn: false takes that API away again.
async function runInThisProcess({ drives = [], files = {}, batch, keys = [], timeoutMs = 120000, dosVersion, lfn }) {
  const emulators = loadEmulators();
  const mounts = drives
    .map((d) => `imgmount ${d.letter} img/${d.letter}.img -t ${d.type} -fs fat${d.readOnly ? " -ro" : ""} >NUL`)
    .join("\r\n");
  const unmounts = drives.map((d) => `imgmount -u ${d.letter} >NUL`).join("\r\n");
  // The emulator's clock starts in 1998; every run starts at the same time.
  const autoexec = ["@echo off", "date 12/24/2026 >NUL", "time 12:00:00 >NUL", ...(dosVersion ? [`ver set ${dosVersion} >NUL`] : []),
    "mount D prog >NUL", mounts, "D:",
    "call RUN.BAT", "D:", unmounts, `echo ${END_MARK}`].join("\r\n");
  const dos = lfn === undefined ? "" : `[dos]\r\nlfn=${lfn}\r\n`;
  const conf = `[dosbox]\r\nmemsize=16\r\n[cpu]\r\ncore=normal\r\ncycles=max\r\n${dos}[autoexec]\r\n${autoexec}\r\n`;
  const enc = (s) => new Uint8Array(Buffer.from(s, "latin1"));
  // Each buffer is copied: the emulator takes the whole ArrayBuffer behind a view.
  const init = [{ path: ".jsdos/dosbox.conf", contents: enc(conf) }, { path: "prog/RUN.BAT", contents: enc(batch) }];
  for (const [name, contents] of Object.entries(files))
    init.push({ path: `prog/${name}`, contents: new Uint8Array(contents) });
  for (const d of drives)
    init.push({ path: `img/${d.letter}.img`, contents: new Uint8Array(d.image) });

  const ci = await emulators.dosboxXJspiDirect(init);
  let output = "";
  let keyIndex = 0;
  let keySearchFrom = 0;
  return await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the DOS batch did not end in ${timeoutMs} ms; console:\n${output}`)), timeoutMs);
    const pressChords = async (chords, delayMs = 0) => {
      await new Promise((r) => setTimeout(r, delayMs));
      for (const chord of chords) {
        ci.simulateKeyPress(...chord);
        await new Promise((r) => setTimeout(r, 100));
      }
    };
    ci.events().onStdout(async (text) => {
      output += text;
      while (keyIndex < keys.length) {
        const at = output.indexOf(keys[keyIndex].after, keySearchFrom);
        if (at < 0)
          break;
        keySearchFrom = at + keys[keyIndex].after.length;
        pressChords(keys[keyIndex].codes, keys[keyIndex].delayMs);
        ++keyIndex;
      }
      if (!output.includes(END_MARK))
        return;
      clearTimeout(timer);
      try {
        const images = {};
        for (const d of drives)
          images[d.letter] = Buffer.from(await ci.fsReadFile(`img/${d.letter}.img`));
        resolve({ console: output, images });
      } catch (e) {
        reject(e);
      }
    });
  });
}

// The emulator runs in a child process of its own, which ends when the batch
// has: the emulator itself would keep a test process alive, and stopping it
// throws from deep inside it.
export async function runDos(job) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "purgixd-dosrun-"));
  try {
    const drives = (job.drives ?? []).map((d) => {
      fs.writeFileSync(path.join(work, `${d.letter}.img`), d.image);
      return { ...d, image: undefined };
    });
    const files = Object.keys(job.files ?? {});
    files.forEach((name) => fs.writeFileSync(path.join(work, name), job.files[name]));
    fs.writeFileSync(path.join(work, "job.json"), JSON.stringify({ ...job, drives, files }));
    const child = spawn(process.execPath, [fileURLToPath(import.meta.url), work], { stdio: ["ignore", "inherit", "inherit"] });
    const code = await new Promise((resolve) => child.on("exit", resolve));
    if (code !== 0)
      throw new Error(`the emulator ended with ${code}`);
    const images = {};
    for (const d of drives)
      images[d.letter] = fs.readFileSync(path.join(work, `${d.letter}.after.img`));
    return { console: fs.readFileSync(path.join(work, "console.txt"), "latin1"), images };
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

async function childMain(work) {
  const job = JSON.parse(fs.readFileSync(path.join(work, "job.json"), "utf8"));
  const drives = job.drives.map((d) => ({ ...d, image: fs.readFileSync(path.join(work, `${d.letter}.img`)) }));
  const files = Object.fromEntries(job.files.map((name) => [name, fs.readFileSync(path.join(work, name))]));
  try {
    const run = await runInThisProcess({ ...job, drives, files });
    fs.writeFileSync(path.join(work, "console.txt"), run.console, "latin1");
    for (const [letter, bytes] of Object.entries(run.images))
      fs.writeFileSync(path.join(work, `${letter}.after.img`), bytes);
    process.exit(0);
  } catch (e) {
    console.error(String(e.stack ?? e));
    process.exit(2);
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url))
  await childMain(process.argv[2]);

// The batch lines of one case: its marker, the program run with standard
// error into a file (the helper then shows the exit code), then what went to
// standard error.
export function caseLines(name, args) {
  return [`echo @@CASE ${name}`, `ERRFILE ERR.TXT PURGIXD.EXE ${args}`, "type ERR.TXT", "echo @@DONE"];
}

// { name: { stdout, stderr, exitCode } } from the console of a run.
export function splitCases(consoleText) {
  const cases = {};
  const re = /@@CASE (\S+)\r\n([\s\S]*?)@@EXIT (\d)\r\n([\s\S]*?)@@DONE\r\n/g;
  for (let m = re.exec(consoleText); m !== null; m = re.exec(consoleText))
    cases[m[1]] = { stdout: m[2], exitCode: Number(m[3]), stderr: m[4] };
  return cases;
}

export const available = toolsDir !== undefined && fs.existsSync(path.join(toolsDir ?? "", "node_modules/emulators/dist/wdosbox-x-jspi.wasm"));
