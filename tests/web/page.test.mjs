// The page in a real browser (Debian's chromium-headless-shell, driven by playwright-core), served
// from a local server of the test's own: the files a picture gives there against the native
// programs' from the same decoded pixels, the live converter's canvas against the native headless
// screenshots of the same keys, bad input, and every request the page makes.
//
// Run by `make test` after `make web`: node --test tests/web/. QUORVEL_BUILD names the native build
// (default build/), QUORVEL_WEB_DIST the page (default build-web/dist/), QUORVEL_CHROMIUM the browser.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const build = path.resolve(root, process.env.QUORVEL_BUILD || "build");
const dist = path.resolve(root, process.env.QUORVEL_WEB_DIST || "build-web/dist");
const qvl = path.join(build, "qvl"), quorvel = path.join(build, "quorvel");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-page-"));
const DEADLINE = Number(process.env.QUORVEL_WEB_DEADLINE_MS || 60_000);  // for any one step of the page

// ---- The local server and the browser -------------------------------------------------------------

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm" };
let server, origin, browser;
const requests = [];  // every request any page of the tests made

function serve() {
  return new Promise((resolve) => {
    server = http.createServer((request, response) => {
      const name = decodeURIComponent(new URL(request.url, "http://x").pathname).replace(/^\/$/, "/index.html");
      const file = path.join(dist, path.normalize(name));
      if (!file.startsWith(dist) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
      response.end(fs.readFileSync(file));
    });
    server.listen(0, "127.0.0.1", () => {
      origin = `http://127.0.0.1:${server.address().port}`;
      resolve();
    });
  });
}

function chromiumPath() {
  if (process.env.QUORVEL_CHROMIUM) return process.env.QUORVEL_CHROMIUM;
  for (const name of ["chromium-headless-shell", "chromium"]) {
    const found = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).stdout.trim();
    if (found) return found;
  }
  throw new Error("no chromium-headless-shell or chromium on PATH (scripts/install-deps web installs it)");
}

async function openPage() {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1100, height: 900 } });
  const page = await context.newPage();
  page.on("request", (r) => requests.push(r.url()));
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.setDefaultTimeout(DEADLINE);
  await page.goto(`${origin}/`);
  await page.waitForSelector("body[data-ready=yes]");
  return { page, context, errors };
}

// The picture given to the file input; back when the page has made everything of it.
async function givePicture(page, file) {
  await page.setInputFiles("#file", file);
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Made") ||
                                   document.getElementById("message").textContent !== "");
  await page.evaluate(() => window.quorvelPage.idle());
}

async function download(page, name) {
  const [file] = await Promise.all([page.waitForEvent("download"), page.click(`#downloads a[download="${name}"]`)]);
  return fs.readFileSync(await file.path());
}

// ---- The native side -----------------------------------------------------------------------------

function run(program, args, options = {}) {
  const result = spawnSync(program, args, { encoding: "buffer", timeout: DEADLINE, ...options });
  return { status: result.status, out: result.stdout, err: result.stderr.toString() };
}

// An indexed PNG (the native screenshots): the colour numbers of its pixels and its palette.
function readIndexedPng(file) {
  const b = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, depth = 0, palette = [];
  const idat = [];
  while (at < b.length) {
    const length = b.readUInt32BE(at), type = b.toString("latin1", at + 4, at + 8);
    const data = b.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0), height = data.readUInt32BE(4), depth = data[8];
      assert.equal(data[9], 3, `${file} is not an indexed PNG`);
      assert.equal(data[12], 0, `${file} is interlaced`);
    }
    if (type === "PLTE") for (let i = 0; i < length; i += 3) palette.push([data[i], data[i + 1], data[i + 2]]);
    if (type === "IDAT") idat.push(data);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = Math.ceil((width * depth) / 8), pixels = new Uint8Array(width * height);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    const bpp = Math.max(1, depth / 8);
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? line[i - bpp] : 0, up = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
      const p = a + up - c, pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
      const predictor = [0, a, up, (a + up) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? up : c][filter];
      line[i] = (line[i] + predictor) & 0xff;
    }
    for (let x = 0; x < width; x++)
      pixels[y * width + x] = depth === 8 ? line[x] : depth === 4 ? (line[x >> 1] >> (x & 1 ? 0 : 4)) & 15 : 0;
    previous = line;
  }
  return { width, height, pixels, palette };
}

// The native converter headless with a key script: its exit code and its last screenshot.
function nativeRun(bitmap, name, commandLine, keys, adapter = "vga") {
  const dir = fs.mkdtempSync(path.join(work, "native-"));
  const drive = path.join(dir, "drive"), snaps = path.join(dir, "snaps");
  fs.mkdirSync(drive);
  fs.copyFileSync(bitmap, path.join(drive, `${name}.BMP`));
  const args = ["--headless", "--adapter", adapter, "--drive", drive, "--snap-dir", snaps, "--keys", keys];
  const result = run(quorvel, commandLine ? [...args, "--", commandLine] : args);
  const shots = fs.existsSync(snaps) ? fs.readdirSync(snaps).sort() : [];
  const last = shots.length ? readIndexedPng(path.join(snaps, shots.at(-1))) : null;
  return { status: result.status, out: result.out, err: result.err, last };
}

// The canvas's pixels as the colour numbers of a palette (-1 for a colour it does not hold).
async function canvasNumbers(page, palette) {
  const { width, height, rgba } = await page.evaluate(() => {
    const canvas = document.getElementById("screen-canvas");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, rgba: Array.from(data) };
  });
  const numbers = new Int16Array(width * height);
  const index = new Map(palette.map(([r, g, b], n) => [(r << 16) | (g << 8) | b, n]).reverse());
  for (let i = 0; i < width * height; i++) {
    const key = (rgba[i * 4] << 16) | (rgba[i * 4 + 1] << 8) | rgba[i * 4 + 2];
    numbers[i] = index.has(key) ? index.get(key) : -1;
  }
  return { width, height, numbers };
}

function assertSameScreen(shown, native, what) {
  assert.ok(native, `${what}: the native run took no screenshot`);
  assert.equal(`${shown.width}x${shown.height}`, `${native.width}x${native.height}`, `${what}: the screen's size`);
  let differ = 0, first = -1;
  for (let i = 0; i < native.pixels.length; i++)
    if (shown.numbers[i] !== native.pixels[i]) { differ++; if (first < 0) first = i; }
  const where = `x ${first % native.width}, y ${Math.floor(first / native.width)}`;
  assert.equal(differ, 0, `${what}: ${differ} pixels differ, the first at ${where}`);
}

// ---- The pictures, made at test time ----------------------------------------------------------------

function picture(name, ...convertArgs) {
  const file = path.join(work, name);
  execFileSync("convert", [...convertArgs, file]);
  return file;
}

before(async () => {
  assert.ok(fs.existsSync(path.join(dist, "quorvel.wasm")), `no page in ${dist}: make web builds it`);
  await serve();
  browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
           "--disable-sync"],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// The page's files together: what a visitor loads before the first picture.
const LARGEST_PAGE_BYTES = 2_000_000;

test(`the page's files come to ${LARGEST_PAGE_BYTES.toLocaleString("en")} bytes at most`, () => {
  const files = fs.readdirSync(dist).filter((name) => fs.statSync(path.join(dist, name)).isFile())
    .map((name) => ({ name, bytes: fs.statSync(path.join(dist, name)).size }));
  const total = files.reduce((sum, file) => sum + file.bytes, 0);
  const listing = files.map((file) => `${file.name} ${file.bytes.toLocaleString("en")}`).join(", ");
  assert.ok(total <= LARGEST_PAGE_BYTES, `the page's files come to ${total.toLocaleString("en")} bytes: ${listing}`);
});

describe("the toolbox in the page", () => {
  const cases = [
    // a gradient with a transparent corner, as PNG; a photograph-like plasma as JPEG; few colours as GIF
    { name: "grad.png", make: ["-size", "120x80", "gradient:#C08040-#3050FF", "(", "-size", "30x20", "xc:none", ")",
                                "-compose", "copy", "-geometry", "+0+0", "-composite"],
      options: {}, dialect: "qbasic" },
    { name: "plasma.jpg", make: ["-seed", "7", "-size", "200x150", "plasma:red-blue", "-quality", "85"],
      options: { "#screen": "9", "#dither": "atkinson" }, dialect: "gwbasic" },
    { name: "cells.gif",
      make: ["-size", "64x40", "pattern:checkerboard", "-fill", "#FF3030", "-draw", "rectangle 8,8 30,30"],
      options: { "#screen": "9", "#palette": "own", "#dither": "none" }, dialect: "pcbasic" },
  ];
  for (const c of cases) {
    test(`${c.name}: the page's .BMP, .QVL and .BAS are the native ones, byte for byte`, async () => {
      const file = picture(c.name, ...c.make);
      const { page, context, errors } = await openPage();
      for (const [select, value] of Object.entries(c.options)) await page.selectOption(select, value);
      await page.selectOption("#dialect", c.dialect);
      await givePicture(page, file);
      assert.equal(await page.textContent("#message"), "");
      const shown = { bmp: await download(page, "PICTURE.BMP"), qvl: await download(page, "PICTURE.QVL"),
                      bas: await download(page, "PICTURE.BAS") };

      // The native programs from the same decoded pixels, with the page's options.
      const decoded = Buffer.from(await page.evaluate(() => Array.from(window.quorvelPage.decodedPicture())));
      const dir = fs.mkdtempSync(path.join(work, "toolbox-")), source = path.join(dir, "SOURCE.BMP");
      fs.writeFileSync(source, decoded);
      const screen = c.options["#screen"] || "12";
      const prep = ["--screen", screen, "--dither", c.options["#dither"] || "fs",
                    "--palette", c.options["#palette"] || "default"];
      const bitmap = path.join(dir, "PICTURE.BMP");
      assert.equal(run(qvl, ["prep", source, bitmap, ...prep]).status, 0);
      assert.equal(run(qvl, ["make", "-j", "1", bitmap]).status, 0);
      const basic = run(qvl, ["basic", path.join(dir, "PICTURE.QVL"), "--dialect", c.dialect, "--screen", screen]);
      assert.equal(basic.status, 0, basic.err);
      assert.ok(shown.bmp.equals(fs.readFileSync(bitmap)), "PICTURE.BMP differs from qvl prep's");
      const made = fs.readFileSync(path.join(dir, "PICTURE.QVL"));
      assert.ok(shown.qvl.equals(made), "PICTURE.QVL differs from qvl make's");
      assert.ok(shown.bas.equals(basic.out), "PICTURE.BAS differs from qvl basic's");
      if (c.options["#palette"] === "own") {
        const pal = await download(page, "PICTURE.PAL");
        assert.ok(pal.equals(fs.readFileSync(path.join(dir, "PICTURE.PAL"))), "PICTURE.PAL differs from qvl make's");
      }

      // The .zip holds the same files: read back by Python's zipfile, which checks every CRC.
      const [zipDownload] = await Promise.all([page.waitForEvent("download"), page.click("#zip")]);
      const listing = run("python3", ["-c", "import sys, zipfile, hashlib\nz = zipfile.ZipFile(sys.argv[1])\n" +
        "assert z.testzip() is None\nfor i in z.infolist(): print(i.filename, hashlib.sha256(z.read(i)).hexdigest())",
        await zipDownload.path()]);
      assert.equal(listing.status, 0, listing.err);
      const sha = (bytes) => execFileSync("sha256sum", { input: bytes }).toString().split(" ")[0];
      const inZip = Object.fromEntries(listing.out.toString().trim().split("\n").map((l) => l.split(" ")));
      assert.equal(inZip["PICTURE.BMP"], sha(shown.bmp));
      assert.equal(inZip["PICTURE.QVL"], sha(shown.qvl));
      assert.equal(inZip["PICTURE.BAS"], sha(shown.bas));
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  // The other forms: the page's files against the native commands' on the same decoded pixels.
  const forms = [
    { form: "sprite", name: "ball.png", transparent: "0",
      make: ["-size", "40x30", "xc:none", "-fill", "#C00000", "-draw", "circle 20,15 20,2"],
      native: (dir, source, prep, dialect) => [
        ["sprite", source, `${dir}/PICTURE.QVL`, `${dir}/PICTUREM.QVL`, ...prep],
        ["basic", `${dir}/PICTURE.QVL`, "--sprite", `${dir}/PICTUREM.QVL`, ...dialect]],
      files: ["PICTURE.QVL", "PICTUREM.QVL"] },
    { form: "sheet", name: "tiles.gif", tile: "16x16",
      make: ["-size", "48x32", "pattern:checkerboard", "-fill", "#3050FF", "-draw", "rectangle 20,4 40,28"],
      native: (dir, source, prep, dialect) => [
        ["sheet", source, `${dir}/PICTURE.QVL`, "--tile", "16x16", ...prep],
        ["basic", `${dir}/PICTURE.QVL`, ...dialect]],
      files: ["PICTURE.QVL"] },
    // No tile size: every frame of an animated GIF, as native qvl sheet composes them from the file
    // (a frame drawn over the one before, one that clears its place to transparent, delays of their
    // own and one of 0).
    { form: "sheet", name: "spin.gif", tile: "",
      make: ["-size", "24x16", "-delay", "20", "xc:#C02020", "-delay", "35", "-dispose", "background", "(", "-size",
             "24x16", "xc:none", "-fill", "#2040E0", "-draw", "rectangle 4,4 12,10", ")", "-delay", "0",
             "-dispose", "none", "(", "-size", "24x16", "xc:none", "-fill", "#20C040", "-draw", "circle 16,8 16,3", ")"],
      native: (dir, source, prep, dialect, given) => [
        ["sheet", given, `${dir}/PICTURE.QVL`, ...prep],
        ["basic", `${dir}/PICTURE.QVL`, ...dialect]],
      files: ["PICTURE.QVL", "PICTURE.ANI"] },
    { form: "screen", name: "wide.jpg", make: ["-seed", "5", "-size", "320x240", "plasma:green-yellow"],
      native: (dir, source, prep, dialect) => [
        ["screen", source, `${dir}/PICTURE`, ...prep],
        ["basic", ...fs.readdirSync(dir).filter((f) => /^PICTURE\d+\.QVL$/.test(f))
          .sort((a, b) => parseInt(a.slice(7), 10) - parseInt(b.slice(7), 10)).map((f) => `${dir}/${f}`), ...dialect]],
      files: ["PICTURE1.QVL", "PICTURE2.QVL"] },
  ];
  for (const c of forms) {
    test(`${c.form} from ${c.name}: the page's files and program are the native ones`, async () => {
      const { page, context, errors } = await openPage();
      await page.selectOption("#form", c.form);
      if (c.tile !== undefined) await page.fill("#tile", c.tile);
      if (c.transparent) await page.selectOption("#transparent", c.transparent);
      const given = picture(c.name, ...c.make);
      await givePicture(page, given);
      assert.equal(await page.textContent("#message"), "");
      const decoded = Buffer.from(await page.evaluate(() => Array.from(window.quorvelPage.decodedPicture())));
      const dir = fs.mkdtempSync(path.join(work, `${c.form}-`)), source = path.join(dir, "SOURCE.BMP");
      fs.writeFileSync(source, decoded);
      const prep = ["--screen", "12", "--dither", "fs", "--palette", "default",
                    ...(c.transparent ? ["--transparent", c.transparent] : [])];
      const dialect = ["--dialect", "qbasic", "--screen", "12"];
      const steps = c.native(dir, source, prep, dialect, given);
      let program;
      for (const step of c.form === "screen" ? [steps[0]] : steps) {
        const result = run(qvl, step);
        assert.equal(result.status, 0, `qvl ${step[0]}: ${result.err}`);
        program = result.out;
      }
      if (c.form === "screen") {
        const result = run(qvl, c.native(dir, source, prep, dialect)[1]);
        assert.equal(result.status, 0, result.err);
        program = result.out;
      }
      for (const name of c.files)
        assert.ok((await download(page, name)).equals(fs.readFileSync(path.join(dir, name))), `${name} differs`);
      assert.ok((await download(page, "PICTURE.BAS")).equals(program), "PICTURE.BAS differs from qvl basic's");
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  // A sheet without a tile size of what gives no frames: the reason in the page, and no sheet.
  const frameless = [
    { what: "a PNG", file: () => picture("flat.png", "-size", "32x16", "xc:#3050FF"),
      message: /give the size of a tile with --tile WxH/ },
    { what: "a GIF cut short in its second frame", file: () => {
      const whole = fs.readFileSync(picture("two.gif", "-size", "24x16", "xc:#C02020", "xc:#2040E0"));
      const cut = path.join(work, "cut.gif");
      fs.writeFileSync(cut, whole.subarray(0, whole.length - 8));
      return cut;
    }, message: /cut\.gif makes no sheet of its frames: the browser cannot decode them/ },
    // 2 x 2048 x 1100 pixels: more than the 4,194,304 a GIF's frames give a sheet, refused undecoded.
    { what: "a GIF of frames larger than a sheet takes",
      file: () => picture("big.gif", "-size", "2048x1100", "xc:#C02020", "xc:#2040E0"),
      message: /its 2 frames of 2048 x 1100 pixels are more than a sheet takes/ },
  ];
  for (const c of frameless) {
    test(`a sheet of the frames of ${c.what}: refused with the reason`, async () => {
      const { page, context, errors } = await openPage();
      await page.selectOption("#form", "sheet");
      await page.fill("#tile", "");
      await givePicture(page, c.file());
      assert.match(await page.textContent("#message"), c.message);
      assert.equal(await page.locator('#downloads a[download="PICTURE.QVL"]').count(), 0, "a sheet offered");
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

describe("the converter live on the canvas", () => {
  let bitmap;
  before(() => {
    const dir = fs.mkdtempSync(path.join(work, "live-"));
    bitmap = path.join(dir, "PICTURE.BMP");
    fs.copyFileSync(path.join(root, "sample/SAMPLE.BMP"), bitmap);
  });

  // Keys typed on the canvas, one at a time as a person would; then the next wait with nothing typed.
  async function typeAndWait(page, keys) {
    if (keys.length === 0) return;
    const before = Number(await page.getAttribute("#screen-canvas", "data-idle-waits"));
    await page.focus("#screen-canvas");
    for (const key of keys) await page.keyboard.press(key);
    await page.waitForFunction((n) => {
      const c = document.getElementById("screen-canvas");
      return Number(c.dataset.idleWaits) > n || c.dataset.exitCode !== "";
    }, before);
  }

  // commandLine: the converter's; keys: the page's key names, and the native key script of the same.
  const cases = [
    { what: "the start", commandLine: "PICTURE", keys: [], script: "" },
    { what: "Enter makes the image file", commandLine: "PICTURE", keys: ["Enter"], script: "{Enter}" },
    { what: "V views it", commandLine: "PICTURE", keys: ["Enter", "v"], script: "{Enter}v" },
    { what: "V before it is made", commandLine: "PICTURE", keys: ["v"], script: "v" },
    { what: "Enter on the EGA (640x350)", adapter: "ega", commandLine: "PICTURE", keys: ["Enter"], script: "{Enter}" },
    { what: "typing at the name prompt", commandLine: "", keys: [..."PICTURE", "Enter"], script: "PICTURE{Enter}" },
    // The converter's own words, on its text screen, as it ends.
    { what: "a mistyped name at the prompt", commandLine: "", keys: [..."NOSUCH", "Enter"], script: "NOSUCH{Enter}",
      ends: "BMP SOURCE FILE NOT FOUND" },
  ];
  for (const c of cases) {
    test(`${c.what}: the canvas shows the native screenshot, pixel for pixel`, async () => {
      const { page, context, errors } = await openPage();
      await givePicture(page, bitmap);
      const runs = Number(await page.getAttribute("#screen-canvas", "data-runs"));
      await page.fill("#command-line", c.commandLine);
      if (c.adapter) await page.selectOption("#adapter", c.adapter);
      await page.click("#restart");
      await page.waitForFunction((n) => {
        const canvas = document.getElementById("screen-canvas");
        return Number(canvas.dataset.runs) > n && Number(canvas.dataset.idleWaits) >= 1;
      }, runs);
      await typeAndWait(page, c.keys);
      // The native converter on the bitmap the page made of the sample (as qvl prep makes it).
      const made = path.join(fs.mkdtempSync(path.join(work, "made-")), "PICTURE.BMP");
      fs.writeFileSync(made, await download(page, "PICTURE.BMP"));
      const native = nativeRun(made, "PICTURE", c.commandLine, c.script, c.adapter);
      if (c.ends) {
        assert.equal(await page.getAttribute("#screen-canvas", "data-exit-code"), String(native.status));
        assert.match(await page.textContent("#text-screen"), new RegExp(c.ends), "the page's transcript");
        assert.match(native.out.toString() + native.err, new RegExp(c.ends), "the native run's output");
      } else {
        assert.equal(native.status, 3, "the native run ends at a wait for a key");
      }
      assertSameScreen(await canvasNumbers(page, native.last.palette), native.last, c.what);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test("Esc ends the converter as the native one ends", async () => {
    const { page, context } = await openPage();
    await givePicture(page, bitmap);
    await page.focus("#screen-canvas");
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => document.getElementById("screen-canvas").dataset.exitCode !== "");
    const made = path.join(fs.mkdtempSync(path.join(work, "made-")), "PICTURE.BMP");
    fs.writeFileSync(made, await download(page, "PICTURE.BMP"));
    const native = nativeRun(made, "PICTURE", "PICTURE", "{Esc}");
    assert.equal(await page.getAttribute("#screen-canvas", "data-exit-code"), String(native.status));
    assert.match(await page.textContent("#status"), /converter ended/);
    await context.close();
  });
});

describe("bad input", () => {
  // An 8-byte PNG signature and a header that declares 30000 x 30000 pixels: refused before decoding.
  function hugePngHeader() {
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(30000, 0), ihdr.writeUInt32BE(30000, 4), ihdr.set([8, 6, 0, 0, 0], 8);
    const chunk = Buffer.concat([Buffer.from([0, 0, 0, 13]), Buffer.from("IHDR"), ihdr, Buffer.alloc(4)]);
    const file = path.join(work, "huge.png");
    fs.writeFileSync(file, Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk]));
    return file;
  }
  const cases = [
    { what: "a text file named .png",
      file: () => { const f = path.join(work, "notes.png"); fs.writeFileSync(f, "just words\n"); return f; },
      message: /notes\.png is not a picture this page reads/ },
    { what: "a PNG cut short after its header", file: () => { const f = path.join(work, "cut.png");
        fs.writeFileSync(f, fs.readFileSync(picture("whole.png", "-size", "64x64", "plasma:")).subarray(0, 120));
        return f; },
      message: /cut\.png cannot be decoded/ },
    { what: "a picture beyond every limit", file: hugePngHeader,
      message: /30000 x 30000 pixels, larger than the largest picture/ },
    { what: "a 1x1 picture", file: () => picture("one.png", "-size", "1x1", "xc:#C08040"), status: /^Made PICTURE/ },
    { what: "a picture of 8000x6000", file: () => picture("large.jpg", "-size", "8000x6000", "gradient:red-blue"),
      status: /^Made PICTURE from large\.jpg \(8000 x 6000\)/ },
  ];
  for (const c of cases) {
    test(`${c.what}: said in the page, no hang`, async () => {
      const { page, context, errors } = await openPage();
      await givePicture(page, c.file());
      if (c.message) {
        assert.match(await page.textContent("#message"), c.message);
        assert.equal(await page.locator("#downloads li").count(), 0, "no files offered for a picture refused");
      } else {
        assert.equal(await page.textContent("#message"), "");
        assert.match(await page.textContent("#status"), c.status);
        assert.ok(await page.locator("#downloads li").count() >= 3);
      }
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

describe("usable", () => {
  test("every control has a label, and the page reads at 200 % zoom without scrolling sideways", async () => {
    const { page, context } = await openPage();
    const unlabelled = await page.evaluate(() =>
      [...document.querySelectorAll("input, select, button, canvas")]
        .filter((e) => !(e.labels?.length || e.getAttribute("aria-label") || e.getAttribute("aria-labelledby") ||
                         (e.tagName === "BUTTON" && e.textContent.trim())))
        .map((e) => e.id || e.outerHTML));
    assert.deepEqual(unlabelled, []);
    const notes = await page.evaluate(() =>
      [...document.querySelectorAll("#options input, #options select")].filter((e) => !e.getAttribute("aria-describedby"))
        .map((e) => e.id));
    assert.deepEqual(notes, [], "an option without its note");
    // 200 % of a 1280-pixel-wide window: 640 CSS pixels.
    await page.setViewportSize({ width: 640, height: 720 });
    await givePicture(page, picture("zoom.png", "-size", "400x300", "gradient:navy-orange"));
    const { scroll, client } = await page.evaluate(() =>
      ({ scroll: document.documentElement.scrollWidth, client: document.documentElement.clientWidth }));
    assert.ok(scroll <= client, `the page is ${scroll} pixels wide in a window of ${client}`);
    // The screenshot of the page the documentation shows, beside the page's build.
    await page.setViewportSize({ width: 1100, height: 900 });
    await page.waitForFunction(() => Number(document.getElementById("screen-canvas").dataset.idleWaits) >= 1);
    await page.screenshot({ path: path.join(dist, "..", "page-screenshot.png"), fullPage: true });
    await context.close();
  });
});

test("no request leaves the local server", () => {
  assert.ok(requests.length > 0, "the pages made no request at all");
  const local = (url) => url.startsWith(`${origin}/`) || url.startsWith("blob:") || url.startsWith("data:");
  const outside = requests.filter((url) => !local(url));
  assert.deepEqual(outside, []);
});
