// The real program on a machine that has Ghostscript's URW fonts as well as DejaVu: there the
// web view takes fontconfig's metric substitute for "Courier New", Nimbus Mono PS, a typewriter
// face. Every monospace text of the main view must still be drawn in the bundled Fira Code.
// The fonts are the program's own (FONTCONFIG_FILE); the machine's are never touched. The
// pixels are read from the X server, as the user sees them; the window is kept as
// tests/app/test-results/fonts-urw-window.png.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { crc32, deflateSync } from "node:zlib";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { privateFontSets } from "../../ui/e2e/privateFonts.mjs";
import { envForTest, launchWithDriver, waitFor } from "./harness.mjs";

const SHOTS = join(dirname(fileURLToPath(import.meta.url)), "test-results");

// Marks every element of the main view that holds text of its own in the theme's mono stack;
// returns their texts and places. Also shows three probes of one text, side by side: in the
// stack without the bundled face, in the URW face by name, and in DejaVu Sans Mono.
const MARK = `
  const found = [];
  for (const el of document.querySelectorAll("main *")) {
    const text = [...el.childNodes]
      .filter((n) => n.nodeType === Node.TEXT_NODE)
      .map((n) => n.textContent)
      .join("")
      .trim();
    // The mono stack, less the families this machine lacks; the bundled face is always in it.
    if (text === "" || !getComputedStyle(el).fontFamily.includes('"Fira Code"')) continue;
    // Only what the window shows can be read off the screen; the rest is further down the page.
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.top < 0 || r.bottom > innerHeight || r.right > innerWidth) continue;
    el.setAttribute("data-face-probe", String(found.length));
    found.push({ text, x: r.x, y: r.y, width: r.width, height: r.height });
  }
  const probes = [
    '"SF Mono", "Cascadia Code", "Courier New", monospace',
    '"Nimbus Mono PS", serif',
    '"DejaVu Sans Mono", serif',
  ].map((family, i) => {
    const probe = document.createElement("div");
    probe.textContent = "Tonvela 0123";
    probe.style.cssText =
      "position:fixed;left:0;width:200px;height:30px;overflow:hidden;z-index:1000;" +
      "background:#000;color:#fff;font-size:16px;line-height:30px;" +
      "top:" + (i * 30) + "px;font-family:" + family;
    probe.setAttribute("data-machine-probe", "");
    document.body.append(probe);
    return { x: 0, y: i * 30, width: 200, height: 30 };
  });
  return { found, probes, innerWidth, innerHeight };`;

const REMOVE_PROBES = `
  for (const el of document.querySelectorAll("[data-machine-probe]")) el.remove();
  return true;`;

// Every marked element drawn in one face by name, or (null) as the theme says.
const FORCE_FAMILY = `
  let style = document.getElementById("force-family");
  if (!style) {
    style = document.createElement("style");
    style.id = "force-family";
    document.head.append(style);
  }
  style.textContent = arguments[0] === null ? "" :
    "[data-face-probe] { font-family: " + arguments[0] + " !important; }";
  return true;`;

/** The window as an RGB image {width, height, data}, read from the X server. */
async function grab(env, window) {
  const file = join(env.dir, "grab.ppm");
  await env.x11("shot", window, file);
  const raw = await readFile(file);
  const header = raw
    .subarray(0, 32)
    .toString("latin1")
    .match(/^P6 (\d+) (\d+) 255\n/);
  return {
    width: Number(header[1]),
    height: Number(header[2]),
    data: raw.subarray(header[0].length),
  };
}

/** The pixels of a page rectangle (CSS pixels, scale 1), whole pixels around it. */
function crop(image, rect) {
  const x0 = Math.max(0, Math.floor(rect.x));
  const y0 = Math.max(0, Math.floor(rect.y));
  const x1 = Math.min(image.width, Math.ceil(rect.x + rect.width));
  const y1 = Math.min(image.height, Math.ceil(rect.y + rect.height));
  const rows = [];
  for (let y = y0; y < y1; y++)
    rows.push(image.data.subarray((y * image.width + x0) * 3, (y * image.width + x1) * 3));
  return Buffer.concat(rows);
}

function png({ width, height, data }) {
  const chunk = (type, body) => {
    const out = Buffer.alloc(12 + body.length);
    out.writeUInt32BE(body.length, 0);
    out.write(type, 4, "latin1");
    body.copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + body.length)), 8 + body.length);
    return out;
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  const rows = [];
  for (let y = 0; y < height; y++)
    rows.push(Buffer.from([0]), data.subarray(y * width * 3, (y + 1) * width * 3));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

test("with the URW fonts installed, every monospace text is drawn in the bundled face", async (t) => {
  const env = await envForTest(t, { display: 44 });
  const sets = await privateFontSets(join(env.dir, "fonts"));
  if (sets.urw.skip) {
    t.skip(sets.urw.skip);
    return;
  }
  env.vars.FONTCONFIG_FILE = sets.urw.conf;
  const { driver, window: win } = await launchWithDriver(env, 4944);
  const window = win.id;
  await waitFor("the main view", () =>
    driver.execute(`return document.querySelector("main h1") !== null`),
  );
  // The first frames may still be on their way to the screen: take the window once two reads
  // in a row agree.
  let previous = null;
  const drawn = await waitFor("a settled window", async () => {
    const shot = await grab(env, window);
    const settled = previous?.data.equals(shot.data);
    previous = shot;
    return settled ? shot : null;
  });
  await mkdir(SHOTS, { recursive: true });
  await writeFile(join(SHOTS, "fonts-urw-window.png"), png(drawn));

  const { found, probes, innerWidth, innerHeight } = await driver.execute(MARK);
  // The page fills the window from its corner, so page places are window places.
  assert.deepEqual([drawn.width, drawn.height], [innerWidth, innerHeight]);
  const texts = found.map((e) => e.text);
  for (const text of ["Tonvela", "0", "00:00", "Limit: 70"])
    assert.ok(texts.includes(text), `${text} in ${JSON.stringify(texts)}`);

  // This machine shows the fault: without the bundled face the stack reaches Nimbus Mono PS,
  // which draws differently from DejaVu Sans Mono.
  const [unbundled, nimbus, dejavu] = await waitFor("the probes drawn", async () => {
    const shot = await grab(env, window);
    const crops = probes.map((r) => crop(shot, r));
    return crops[0].equals(crops[1]) ? crops : null;
  });
  assert.ok(!nimbus.equals(dejavu), "Nimbus Mono PS and DejaVu Sans Mono draw differently");
  assert.ok(!unbundled.equals(dejavu));
  await driver.execute(REMOVE_PROBES);
  await waitFor("the probes gone", async () =>
    crop(await grab(env, window), probes[0]).equals(crop(drawn, probes[0])),
  );

  // Drawn in the typewriter face, every text changes; drawn in Fira Code by name, every text
  // looks exactly as the theme drew it.
  const changed = async (family, same) => {
    await driver.execute(FORCE_FAMILY, [family]);
    let pending = found;
    try {
      await waitFor(`every text redrawn in ${family}`, async () => {
        const shot = await grab(env, window);
        pending = found.filter((e) => crop(shot, e).equals(crop(drawn, e)) !== same);
        return pending.length === 0;
      });
    } catch (error) {
      error.message += `\nnot as expected: ${JSON.stringify(pending.map((e) => e.text))}`;
      throw error;
    }
  };
  await changed('"Nimbus Mono PS"', false);
  await changed('"Fira Code"', true);
});

// In Spanish the desktop writes numbers with a decimal comma; the icons drew as grey shapes
// there until the program read numbers the C way.
const LANGUAGES = [
  { name: "English", vars: {}, skip: "Skip Setup" },
  { name: "Spanish", vars: { LC_ALL: "es_ES.UTF-8" }, skip: "Omitir Configuración" },
];

test("on a machine without an emoji font, the recommendation icon is drawn from the bundled face, in English and in Spanish", async (t) => {
  const { stdout: locales } = await promisify(execFile)("locale", ["-a"]);
  for (const language of LANGUAGES) {
    await t.test(language.name, async (st) => {
      if (language.vars.LC_ALL && !/^es_ES\.utf-?8$/im.test(locales)) {
        st.skip("no es_ES.UTF-8 locale on this machine (scripts/install-deps.sh makes it)");
        return;
      }
      const env = await envForTest(st, { display: 47 });
      const sets = await privateFontSets(join(env.dir, "fonts"));
      Object.assign(env.vars, { FONTCONFIG_FILE: sets.dejavu.conf }, language.vars);
      const { driver, window: win } = await launchWithDriver(env, 4947, { wizard: true });
      const skip = `[...document.querySelectorAll("button")].find((b) => b.textContent === ${JSON.stringify(language.skip)})`;
      await waitFor("the wizard in the language", () => driver.execute(`return Boolean(${skip})`));
      await driver.execute(`${skip}.click()`);
      // The face is fetched only when an icon is first drawn with it.
      await waitFor("the icon face loaded", () =>
        driver.execute(`
          return document.querySelector(".sponsor-card__icon") !== null &&
            [...document.fonts].some(
              (f) => f.family.replace(/"/g, "") === "Tonvela Icons" && f.status === "loaded");`),
      );
      const rect = await driver.execute(`
        const r = document.querySelector(".sponsor-card__icon").getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height, innerHeight };`);
      assert.ok(rect.y + rect.height <= rect.innerHeight, "the icon is within the window");
      // An empty box or a grey shape in the text's grey has no colour; the picture (a
      // mortarboard with a yellow tassel) has. Read until two reads agree, as the last frames
      // may still be on their way.
      let previous = null;
      const colourful = await waitFor("the icon drawn and settled", async () => {
        const pixels = crop(await grab(env, win.id), rect);
        const settled = previous?.equals(pixels);
        previous = pixels;
        if (!settled) return null;
        let n = 0;
        for (let i = 0; i + 2 < pixels.length; i += 3) {
          const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
          if (Math.max(r, g, b) - Math.min(r, g, b) > 80) n++;
        }
        return { n };
      });
      assert.ok(colourful.n >= 10, `${colourful.n} coloured pixels in the icon`);
    });
  }
});
