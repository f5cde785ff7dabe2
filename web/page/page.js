// The page: the browser decodes the picture, the toolbox's own commands (qvl prep, make, sprite,
// sheet, screen, basic) make the files in the program's in-memory folders, and the converter runs
// live on the canvas with the page's keyboard. Nothing is sent anywhere.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $("screen-canvas");
  const context = canvas.getContext("2d");
  const SOURCE = "/in/SOURCE.BMP";
  // A GIF as given, and beside it the frames the browser composed (host/web/browser_pictures.cpp).
  const GIF = "/in/SOURCE.GIF", FRAMES = `${GIF}.frames`;
  const state = {
    program: null,      // the WebAssembly program
    source: null,       // {name, width, height, frames} of the picture decoded into SOURCE
    live: null,         // the promise of the live converter's run, while it runs
    files: [],          // [{name, bytes}] made for the downloads
    urls: [],
    work: Promise.resolve(),
  };

  function say(text) { $("status").textContent = text; }
  function complain(text) { $("message").textContent = text; }
  // What went wrong, in words: an Error's message, or what the program threw.
  function problemText(problem) {
    if (problem instanceof Error) return problem.message;
    return `The page's program failed (${String(problem)}).`;
  }

  // ---- The program and its folders --------------------------------------------------------------

  function presentScreen(rgba, width, height) {
    if (height === 0) return;  // the text screen: shown below the canvas
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  }
  function idle(waits) { canvas.dataset.idleWaits = String(waits); }
  // The console the converter was started from, as a transcript: a clear of the text screen (the
  // mode set at its end) keeps what was said, as a terminal's scrollback does.
  function textScreen(text, clear) {
    if (!clear) $("text-screen").textContent += text;
  }

  function emptyFolder(folder) {
    const FS = state.program.FS;
    for (const name of FS.readdir(folder)) {
      if (name === "." || name === "..") continue;
      const path = `${folder}/${name}`;
      if (FS.isDir(FS.stat(path).mode)) { emptyFolder(path); FS.rmdir(path); } else FS.unlink(path);
    }
  }

  // `qvl ARGS...` in the page: {status, out, err}.
  function qvl(...args) {
    const FS = state.program.FS;
    const status = state.program.ccall("quorvel_page_qvl", "number", ["string"], [args.join("\n")]);
    const read = (path) => { try { return FS.readFile(path, { encoding: "utf8" }); } catch { return ""; } };
    return { status, out: read("/tmp/qvl.out"), err: read("/tmp/qvl.err") };
  }

  // ---- The picture: decoded by the browser ------------------------------------------------------

  // A picture's size from its header, before the browser decodes (and allocates for) it; null
  // when the bytes are of no format the page reads.
  function pictureSize(b) {
    const be16 = (i) => (b[i] << 8) | b[i + 1], le16 = (i) => b[i] | (b[i + 1] << 8);
    const be32 = (i) => ((b[i] << 24) >>> 0) + (b[i + 1] << 16) + (b[i + 2] << 8) + b[i + 3];
    const le32 = (i) => (b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24)) >>> 0;
    const text = (i, s) => s.split("").every((c, k) => b[i + k] === c.charCodeAt(0));
    if (b.length >= 24 && b[0] === 0x89 && text(1, "PNG") && text(12, "IHDR"))
      return { width: be32(16), height: be32(20), format: "PNG" };
    if (b.length >= 10 && text(0, "GIF8")) return { width: le16(6), height: le16(8), format: "GIF" };
    if (b.length >= 26 && text(0, "BM")) {
      const header = le32(14);
      if (header === 12) return { width: le16(18), height: le16(20), format: "BMP" };
      const h = le32(22) | 0;
      return { width: le32(18) | 0, height: Math.abs(h), format: "BMP" };
    }
    if (b.length >= 30 && text(0, "RIFF") && text(8, "WEBP")) {
      if (text(12, "VP8 ")) return { width: le16(26) & 0x3fff, height: le16(28) & 0x3fff, format: "WebP" };
      if (text(12, "VP8L")) {
        const bits = le32(21);
        return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1, format: "WebP" };
      }
      if (text(12, "VP8X")) {
        const w = b[24] | (b[25] << 8) | (b[26] << 16), h = b[27] | (b[28] << 8) | (b[29] << 16);
        return { width: w + 1, height: h + 1, format: "WebP" };
      }
      return null;
    }
    if (b.length >= 4 && b[0] === 0xff && b[1] === 0xd8) {
      for (let i = 2; i + 9 < b.length;) {
        if (b[i] !== 0xff) return null;
        const marker = b[i + 1];
        if (marker === 0xff) { i++; continue; }
        if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc)
          return { width: be16(i + 7), height: be16(i + 5), format: "JPEG" };
        i += 2 + be16(i + 2);
      }
      return { width: 0, height: 0, format: "JPEG" };
    }
    return null;
  }

  // The decoded pixels as a top-down 32-bit bitmap (bit fields R, G, B, A): what the toolbox's own
  // bitmap reader takes without a loss.
  function bitmap32(rgba, width, height) {
    const headerBytes = 14 + 108, size = headerBytes + width * height * 4;
    const out = new Uint8Array(size);
    const v = new DataView(out.buffer);
    out[0] = 0x42; out[1] = 0x4d;
    v.setUint32(2, size, true); v.setUint32(10, headerBytes, true);
    v.setUint32(14, 108, true); v.setInt32(18, width, true); v.setInt32(22, -height, true);
    v.setUint16(26, 1, true); v.setUint16(28, 32, true); v.setUint32(30, 3, true);
    v.setUint32(34, width * height * 4, true);
    v.setUint32(54, 0x00ff0000, true); v.setUint32(58, 0x0000ff00, true);
    v.setUint32(62, 0x000000ff, true); v.setUint32(66, 0xff000000, true);
    v.setUint32(70, 0x73524742, true);  // 'sRGB'
    for (let i = 0, o = headerBytes; i < rgba.length; i += 4, o += 4) {
      out[o] = rgba[i + 2]; out[o + 1] = rgba[i + 1]; out[o + 2] = rgba[i]; out[o + 3] = rgba[i + 3];
    }
    return out;
  }

  async function decodePicture(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const size = pictureSize(bytes);
    if (!size) throw new Error(`${file.name} is not a picture this page reads (PNG, JPEG, GIF, BMP or WebP).`);
    const largest = state.program.ccall("quorvel_page_largest_picture_pixels", "number", [], []);
    const longest = state.program.ccall("quorvel_page_longest_picture_side", "number", [], []);
    if (size.width * size.height > largest || size.width > longest || size.height > longest)
      throw new Error(`${file.name} is ${size.width} x ${size.height} pixels, larger than the largest picture ` +
                      `read (${largest.toLocaleString("en")} pixels, no side over ${longest}).`);
    let picture;
    try {
      picture = await createImageBitmap(new Blob([bytes]), { premultiplyAlpha: "none", colorSpaceConversion: "none" });
    } catch {
      throw new Error(`${file.name} cannot be decoded: the ${size.format} file is damaged or cut short.`);
    }
    const { width, height } = picture;
    const scratch = new OffscreenCanvas(width, height);
    const draw = scratch.getContext("2d", { willReadFrequently: true });
    draw.drawImage(picture, 0, 0);
    picture.close();
    const rgba = draw.getImageData(0, 0, width, height).data;
    const FS = state.program.FS;
    emptyFolder("/in");
    FS.writeFile(SOURCE, bitmap32(rgba, width, height), { canOwn: true });
    const frames = size.format === "GIF" ? await decodeFrames(bytes, width, height) : null;
    state.source = { name: file.name, width, height, frames };
  }

  // A GIF's frames, each as a viewer shows it at its turn: a sheet without a tile size is one tile
  // a frame, as qvl sheet makes of a GIF given no --tile. In FRAMES, 32-bit bitmaps 1.BMP, 2.BMP,
  // ... and DELAYS, each frame's delay in hundredths of a second a line. The frames' count, or
  // {refusal} when the page takes none: a browser without ImageDecoder, or more frames or pixels
  // than a sheet holds (checked before any frame is decoded).
  async function decodeFrames(bytes, width, height) {
    if (typeof ImageDecoder === "undefined") return { refusal: "this browser gives a GIF's first frame alone" };
    const decoder = new ImageDecoder({ data: bytes, type: "image/gif", premultiplyAlpha: "none",
                                       colorSpaceConversion: "none" });
    try {
      await decoder.tracks.ready;
      const count = decoder.tracks.selectedTrack.frameCount;
      const most = state.program.ccall("quorvel_page_most_frames", "number", [], []);
      const mostPixels = state.program.ccall("quorvel_page_most_frame_pixels", "number", [], []);
      if (count > most || count * width * height > mostPixels)
        return { refusal: `its ${count} frames of ${width} x ${height} pixels are more than a sheet takes ` +
                          `(${most.toLocaleString("en")} frames, ${mostPixels.toLocaleString("en")} pixels in all)` };
      const FS = state.program.FS;
      FS.writeFile(GIF, bytes);
      FS.mkdir(FRAMES);
      const delays = [];
      for (let i = 0; i < count; i++) {
        const { image } = await decoder.decode({ frameIndex: i });
        const scratch = new OffscreenCanvas(width, height);
        const draw = scratch.getContext("2d", { willReadFrequently: true });
        draw.drawImage(image, 0, 0);
        delays.push(Math.round((image.duration || 0) / 10000));  // microseconds
        image.close();
        FS.writeFile(`${FRAMES}/${i + 1}.BMP`, bitmap32(draw.getImageData(0, 0, width, height).data, width, height),
                     { canOwn: true });
      }
      FS.writeFile(`${FRAMES}/DELAYS`, delays.map((d) => `${d}\n`).join(""));
      return count;
    } catch {
      return { refusal: "the browser cannot decode them, the GIF file is damaged or cut short" };
    } finally {
      decoder.close();
    }
  }

  // ---- The options, as the toolbox's command lines ---------------------------------------------

  function dosName(limit = 8) {
    const typed = $("name").value.toUpperCase().replace(/[^A-Z0-9_-]/g, "");
    return (typed || "PICTURE").slice(0, limit);
  }

  function prepArguments() {
    const args = ["--screen", $("screen").value, "--dither", $("dither").value, "--palette", $("palette").value];
    const rule = $("size-rule").value;
    if (rule !== "auto") args.push(`--${rule}`, $("size").value.trim());
    const colours = $("colours").value.trim();
    if (colours && colours !== "0-15") args.push("--colours", colours);
    const transparent = $("transparent").value;
    if (transparent !== "") args.push("--transparent", transparent);
    return args;
  }

  function readFile(path) { return state.program.FS.readFile(path); }

  // The files of the options chosen, made in /out; the messages of the commands that refused.
  function makeFiles() {
    const FS = state.program.FS;
    emptyFolder("/out");
    const name = dosName(), prep = prepArguments(), form = $("form").value;
    const dialect = ["--dialect", $("dialect").value];
    const basicScreen = ["--screen", $("screen").value];
    const steps = [];
    const run = (...args) => {
      const result = qvl(...args);
      steps.push({ args, ...result });
      if (result.status !== 0) throw new Error((result.err || result.out).trim() || `qvl ${args[0]} failed`);
      return result;
    };
    // The bitmap the converter shows live (and, for a picture, makes the .QVL of).
    run("prep", SOURCE, `/out/${name}.BMP`, ...prep);
    let basic;
    if (form === "picture") {
      const made = run("make", "-j", "1", `/out/${name}.BMP`);
      if (!FS.analyzePath(`/out/${name}.QVL`).exists) throw new Error(made.out.split("\n")[0]);
      basic = ["basic", `/out/${name}.QVL`, ...dialect, ...basicScreen];
    } else if (form === "sprite") {
      const mask = `${dosName(7)}M`;
      run("sprite", SOURCE, `/out/${name}.QVL`, `/out/${mask}.QVL`, ...prep);
      basic = ["basic", `/out/${name}.QVL`, "--sprite", `/out/${mask}.QVL`, ...dialect, ...basicScreen];
    } else if (form === "sheet") {
      // Without a tile size, a GIF's frames, one tile a frame (and NAME.ANI their delays).
      const tile = $("tile").value.trim(), frames = state.source.frames;
      if (tile) run("sheet", SOURCE, `/out/${name}.QVL`, "--tile", tile, ...prep);
      else if (frames?.refusal) throw new Error(`${state.source.name} makes no sheet of its frames: ${frames.refusal}.`);
      else run("sheet", frames ? GIF : SOURCE, `/out/${name}.QVL`, ...prep);
      basic = ["basic", `/out/${name}.QVL`, ...dialect, ...basicScreen];
    } else {
      const base = dosName(7);
      run("screen", SOURCE, `/out/${base}`, ...prep);
      const number = (f) => parseInt(f.slice(base.length), 10);
      const strips = FS.readdir("/out").filter((f) => /^.+\d+\.QVL$/.test(f)).sort((a, b) => number(a) - number(b));
      basic = ["basic", ...strips.map((f) => `/out/${f}`), ...dialect, ...basicScreen];
    }
    const program = run(...basic);
    FS.writeFile(`/out/${name}.BAS`, program.out);
    return steps;
  }

  function showDownloads() {
    for (const url of state.urls) URL.revokeObjectURL(url);
    state.urls = [];
    const FS = state.program.FS;
    const names = FS.readdir("/out").filter((f) => !FS.isDir(FS.stat(`/out/${f}`).mode)).sort();
    state.files = names.map((name) => ({ name, bytes: readFile(`/out/${name}`) }));
    const list = $("downloads");
    list.textContent = "";
    for (const file of state.files) {
      const url = URL.createObjectURL(new Blob([file.bytes], { type: "application/octet-stream" }));
      state.urls.push(url);
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.href = url;
      link.download = file.name;
      link.textContent = `${file.name} (${file.bytes.length.toLocaleString("en")} bytes)`;
      item.append(link);
      list.append(item);
    }
    $("zip").disabled = state.files.length === 0;
  }

  function showPreview(name) {
    const img = $("preview");
    const url = URL.createObjectURL(new Blob([readFile(`/out/${name}.BMP`)], { type: "image/bmp" }));
    if (img.src) URL.revokeObjectURL(img.src);
    img.src = url;
    img.hidden = false;
    $("preview-caption").textContent = `${name}.BMP: what the screen will show, made from ${state.source.name}.`;
  }

  // ---- The converter, live ----------------------------------------------------------------------

  // While the live converter waits, its own ccall is pending: another ccall would be taken for its
  // end, so the functions called then are called directly, their text in memory of the program's.
  function callWithText(exported, text) {
    const bytes = new TextEncoder().encode(`${text}\0`);
    const at = state.program._malloc(bytes.length);
    state.program.HEAPU8.set(bytes, at);
    try { return exported(at); } finally { state.program._free(at); }
  }

  async function stopLive() {
    if (!state.live) return;
    state.program._quorvel_page_stop();
    await state.live;
  }

  function startLive() {
    const FS = state.program.FS;
    const name = dosName();
    emptyFolder("/drive");
    if (FS.analyzePath(`/out/${name}.BMP`).exists) FS.writeFile(`/drive/${name}.BMP`, readFile(`/out/${name}.BMP`));
    $("text-screen").textContent = "";
    const started = performance.now();
    canvas.dataset.exitCode = "";
    canvas.dataset.idleWaits = "0";
    canvas.dataset.runs = String(Number(canvas.dataset.runs || 0) + 1);
    state.live = state.program
      .ccall("quorvel_page_live", "number", ["string", "string", "string"],
             [$("adapter").value, "/drive", $("command-line").value.trim()], { async: true })
      .then((exitCode) => {
        state.live = null;
        canvas.dataset.exitCode = String(exitCode);
        const seconds = ((performance.now() - started) / 1000).toFixed(1);
        if (exitCode !== 4)  // 4: the page stopped it (kStoppedByThePageExitCode)
          say(`The converter ended (exit code ${exitCode}) after ${seconds} s. Start it again with the button.`);
      });
  }

  // A key of the page's keyboard as the converter's key script names it; null for keys it leaves
  // to the page (Tab moves the focus on).
  const namedKeys = {
    Enter: "{Enter}", Escape: "{Esc}", Backspace: "{Backspace}", " ": "{Space}", ArrowUp: "{Up}", ArrowDown: "{Down}",
    ArrowLeft: "{Left}", ArrowRight: "{Right}", Home: "{Home}", End: "{End}", PageUp: "{PgUp}", PageDown: "{PgDn}",
    Insert: "{Ins}", Delete: "{Del}",
  };
  function keyScript(event) {
    if (event.ctrlKey && (event.key === "Pause" || event.key === "Cancel")) return "{CtrlBreak}";
    if (event.ctrlKey || event.altKey || event.metaKey) return null;
    if (namedKeys[event.key]) return namedKeys[event.key];
    if (/^F([1-9]|1[0-2])$/.test(event.key)) return `{${event.key}}`;
    if (event.key.length === 1 && event.key.charCodeAt(0) < 127) return event.key === "{" ? "{{" : event.key;
    return null;
  }
  canvas.addEventListener("keydown", (event) => {
    const script = keyScript(event);
    if (script === null) return;
    event.preventDefault();
    if (state.live) callWithText(state.program._quorvel_page_key, script);
  });

  // ---- Everything again, when the picture or an option changes ----------------------------------

  function rebuild() {
    state.work = state.work.then(async () => {
      if (!state.source) return;
      complain("");
      await stopLive();
      const started = performance.now();
      try {
        const steps = makeFiles();
        // qvl prep's own line: the size, the screen, the dithering and the palette it chose.
        const prepSaid = steps[0].out.trim().replace(/^\/out\//, "");
        say(`Made ${dosName()} from ${state.source.name} (${state.source.width} x ${state.source.height}) in ` +
            `${Math.round(performance.now() - started)} ms. ${prepSaid}`);
      } catch (problem) {
        complain(problemText(problem));
        say("");
      }
      showDownloads();
      $("command-line").value = dosName();
      if (state.program.FS.analyzePath(`/out/${dosName()}.BMP`).exists) showPreview(dosName());
      startLive();
    });
    return state.work;
  }

  async function takePicture(file) {
    state.work = state.work.then(async () => {
      complain("");
      say(`Reading ${file.name} ...`);
      await stopLive();
      state.source = null;
      try {
        await decodePicture(file);
      } catch (problem) {
        complain(problemText(problem));
        say("");
        state.files = [];
        emptyFolder("/out");
        showDownloads();
        $("preview").hidden = true;
        return;
      }
    });
    await state.work;
    if (state.source) await rebuild();
  }

  $("file").addEventListener("change", () => { if ($("file").files[0]) takePicture($("file").files[0]); });
  const drop = $("drop");
  drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    if (event.dataTransfer.files[0]) takePicture(event.dataTransfer.files[0]);
  });
  const options = ["name", "form", "tile", "screen", "size-rule", "size", "dither", "palette", "colours", "transparent",
                   "dialect"];
  for (const id of options)
    $(id).addEventListener("change", () => rebuild());
  $("restart").addEventListener("click", async () => {
    state.work = state.work.then(async () => { await stopLive(); startLive(); });
    await state.work;
    canvas.focus();
  });
  $("adapter").addEventListener("change", () => $("restart").click());
  $("zip").addEventListener("click", () => {
    const zip = QuorvelZip.make(state.files);
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([zip], { type: "application/zip" }));
    link.download = `${dosName()}.ZIP`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });

  const transparent = $("transparent");
  transparent.append(new Option("none: shown over black", ""));
  for (let n = 0; n < 16; n++) transparent.append(new Option(`colour ${n}`, String(n)));
  $("tile-option").hidden = true;
  $("form").addEventListener("change", () => { $("tile-option").hidden = $("form").value !== "sheet"; });

  // What the tests and a curious user can ask the page: the decoded picture and the files made.
  window.quorvelPage = {
    ready: QuorvelProgram({ presentScreen, textScreen, idle, print: () => {}, printErr: (t) => console.warn(t) })
      .then((program) => {
        state.program = program;
        for (const folder of ["/in", "/out", "/drive"]) program.FS.mkdir(folder);
        say("Ready: choose a picture.");
        document.body.dataset.ready = "yes";
      }),
    idle: () => state.work,
    decodedPicture: () => (state.source ? readFile(SOURCE) : null),
    files: () => state.files.map((f) => ({ name: f.name, bytes: Array.from(f.bytes) })),
    liveRuns: () => state.live !== null,
    // `qvl ARGS...` in the page once the work before it is done (the live converter is stopped
    // first: both use the one emulated PC), with the milliseconds it took.
    qvl: (...args) => {
      const result = state.work.then(async () => {
        await stopLive();
        const started = performance.now();
        const outcome = qvl(...args);
        return { ...outcome, ms: performance.now() - started };
      });
      state.work = result.then(() => {}, () => {});
      return result;
    },
  };
  window.quorvelPage.ready.catch((problem) => complain(`The page's program could not start: ${problem.message}`));
})();
