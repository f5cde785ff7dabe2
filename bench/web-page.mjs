#!/usr/bin/env node
// The page's figures beside the native programs': the size of each of its files, the time to its
// first screen from a local server in headless Chromium, and qvl make (the converter run headless,
// in the page inside its own program) on the largest bitmap the converter takes, in the page and
// natively, side by side. Medians of RUNS runs.
//
// usage: node bench/web-page.mjs [BUILD [DIST]]   (defaults build/ and build-web/dist/; `make web-bench`)
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
const build = path.resolve(root, process.argv[2] || "build");
const dist = path.resolve(root, process.argv[3] || "build-web/dist");
const RUNS = Number(process.env.RUNS || 7);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-web-bench-"));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm" };
const server = http.createServer((request, response) => {
  const name = new URL(request.url, "http://x").pathname.replace(/^\/$/, "/index.html");
  const file = path.join(dist, path.normalize(name));
  if (!file.startsWith(dist) || !fs.existsSync(file)) return response.writeHead(404).end();
  response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
  response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const chromiumPath = process.env.QUORVEL_CHROMIUM ||
  spawnSync("sh", ["-c", "command -v chromium-headless-shell || command -v chromium"], { encoding: "utf8" }).stdout.trim();
const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});

console.log("The page's files:");
let total = 0;
for (const name of fs.readdirSync(dist).sort()) {
  const size = fs.statSync(path.join(dist, name)).size;
  total += size;
  console.log(`  ${name.padEnd(14)} ${size.toLocaleString("en").padStart(10)} bytes`);
}
console.log(`  ${"all".padEnd(14)} ${total.toLocaleString("en").padStart(10)} bytes (${(total / 1048576).toFixed(2)} MiB)`);

// The first screen: from the start of the navigation to the program ready and the page painted.
const ready = [], paint = [];
for (let i = 0; i < RUNS; i++) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${origin}/`);
  await page.waitForSelector("body[data-ready=yes]");
  const t = await page.evaluate(() => ({
    ready: performance.now(),
    paint: performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? NaN,
  }));
  ready.push(t.ready), paint.push(t.paint);
  await context.close();
}
console.log(`First screen (median of ${RUNS}): first paint ${median(paint).toFixed(0)} ms, program ready ` +
            `${median(ready).toFixed(0)} ms`);

// qvl make on a 639 x 204 bitmap: in the page, and natively on the same bitmap.
const picture = path.join(work, "plasma.png");
spawnSync("convert", ["-seed", "3", "-size", "800x400", "plasma:", picture]);
const page = await (await browser.newContext({ acceptDownloads: true })).newPage();
await page.goto(`${origin}/`);
await page.waitForSelector("body[data-ready=yes]");
await page.selectOption("#size-rule", "size");
await page.fill("#size", "639x204");
await page.setInputFiles("#file", picture);
await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Made"));
const inPage = [];
for (let i = 0; i < RUNS; i++) {
  const run = await page.evaluate(() => window.quorvelPage.qvl("make", "-j", "1", "/out/PICTURE.BMP"));
  if (run.status !== 0) throw new Error(`qvl make in the page: ${run.err || run.out}`);
  inPage.push(run.ms);
}
const bitmap = path.join(work, "PICTURE.BMP");
const made = await page.evaluate(() => window.quorvelPage.files().find((f) => f.name === "PICTURE.BMP").bytes);
fs.writeFileSync(bitmap, Buffer.from(made));
const timed = (program, args) => {
  const started = process.hrtime.bigint();
  const result = spawnSync(program, args, { cwd: work });
  if (result.status !== 0 && result.status !== 3) throw new Error(`${program}: ${result.stderr}`);
  return Number(process.hrtime.bigint() - started) / 1e6;
};
const nativeMake = [], nativeConverter = [];
for (let i = 0; i < RUNS; i++) {
  nativeMake.push(timed(path.join(build, "qvl"), ["make", "-j", "1", bitmap]));
  nativeConverter.push(timed(path.join(build, "quorvel"), ["--headless", "--drive", work, "--keys", "{Enter}{Esc}", "PICTURE"]));
}
console.log(`qvl make of a 639 x 204 bitmap (median of ${RUNS}):`);
console.log(`  in the page        ${median(inPage).toFixed(1).padStart(8)} ms`);
console.log(`  native qvl make    ${median(nativeMake).toFixed(1).padStart(8)} ms   (page / native ` +
            `${(median(inPage) / median(nativeMake)).toFixed(2)} x)`);
console.log(`  native quorvel     ${median(nativeConverter).toFixed(1).padStart(8)} ms   (headless, Enter and Esc: ` +
            `page / native ${(median(inPage) / median(nativeConverter)).toFixed(2)} x)`);
await browser.close();
server.close();
fs.rmSync(work, { recursive: true, force: true });
