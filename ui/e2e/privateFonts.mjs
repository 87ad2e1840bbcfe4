// Font sets for one process, without touching the machine's fonts: a fontconfig file that
// names its own font folders and carries the system's matching rules, passed to a browser or to
// the program as FONTCONFIG_FILE. Two sets model two machines:
//   dejavu  only the fonts of fonts-dejavu-core;
//   urw     the same plus fonts-urw-base35 (Ghostscript's fonts, pulled in by printing or
//           ImageMagick), whose rules map "Courier New" to Nimbus Mono PS.
// The URW package is fetched with `apt-get download` and unpacked with `dpkg -x` into a cache
// folder, never installed.

import { execFile } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

const SYSTEM_RULES = "/etc/fonts/conf.d";
// Rules that add the user's own fonts and settings: a test machine's home must not leak in.
const USER_RULES = /^(50-user|51-local)\.conf$/;
const DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu";
// What fonts-dejavu-core installs (fonts-dejavu-extra adds the rest of the family).
const DEJAVU_CORE = [
  "DejaVuSans.ttf",
  "DejaVuSans-Bold.ttf",
  "DejaVuSansMono.ttf",
  "DejaVuSansMono-Bold.ttf",
  "DejaVuSerif.ttf",
  "DejaVuSerif-Bold.ttf",
];
const URW_PACKAGE = "fonts-urw-base35";
const URW_CACHE = path.join(os.tmpdir(), "tonvela-test-fonts", URW_PACKAGE);

/** The URW package unpacked into the cache (once per machine); null with a reason when it can't be. */
async function unpackUrw() {
  const root = path.join(URW_CACHE, "root");
  if (fs.existsSync(path.join(root, "usr", "share", "fonts"))) return { root };
  fs.mkdirSync(URW_CACHE, { recursive: true });
  const work = fs.mkdtempSync(path.join(URW_CACHE, "fetch-"));
  try {
    await run("apt-get", ["download", URW_PACKAGE], { cwd: work });
    const deb = fs.readdirSync(work).find((f) => f.endsWith(".deb"));
    if (!deb) throw new Error("apt-get download left no .deb");
    const unpacked = path.join(work, "root");
    await run("dpkg", ["-x", path.join(work, deb), unpacked]);
    // Another run may have finished first; either copy will do.
    try {
      fs.renameSync(unpacked, root);
    } catch (error) {
      if (!fs.existsSync(root)) throw error;
    }
    return { root };
  } catch (error) {
    return { reason: `${URW_PACKAGE} could not be downloaded: ${String(error.message ?? error)}` };
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

function writeSet(dir, name, { fontDirs, extraRules = [] }) {
  const base = path.join(dir, name);
  const rules = path.join(base, "conf.d");
  fs.mkdirSync(rules, { recursive: true });
  // One folder of rules, sorted by name as fontconfig reads them, so the package's rules land
  // between the system's exactly where installing it would put them.
  for (const f of fs.readdirSync(SYSTEM_RULES)) {
    if (f.endsWith(".conf") && !USER_RULES.test(f))
      fs.symlinkSync(fs.realpathSync(path.join(SYSTEM_RULES, f)), path.join(rules, f));
  }
  // Where the machine has the package installed too (openbox brings it in), its rules are
  // among the system's already.
  for (const [f, target] of extraRules) {
    if (!fs.readdirSync(rules).includes(f)) fs.symlinkSync(target, path.join(rules, f));
  }
  const conf = path.join(base, "fonts.conf");
  fs.writeFileSync(
    conf,
    [
      '<?xml version="1.0"?>',
      '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">',
      "<fontconfig>",
      ...fontDirs.map((d) => `  <dir>${d}</dir>`),
      `  <cachedir>${path.join(base, "cache")}</cachedir>`,
      `  <include>${rules}</include>`,
      "</fontconfig>",
      "",
    ].join("\n"),
  );
  return { name, conf, env: { FONTCONFIG_FILE: conf } };
}

/**
 * Writes both font sets under `dir`. Returns { dejavu, urw }; `urw` is { skip: reason } when the
 * package cannot be fetched on this machine.
 */
export async function privateFontSets(dir) {
  const core = path.join(dir, "dejavu-core");
  fs.mkdirSync(core, { recursive: true });
  for (const f of DEJAVU_CORE) {
    const file = path.join(DEJAVU_DIR, f);
    if (!fs.existsSync(file)) throw new Error(`${file} is missing: install fonts-dejavu-core`);
    fs.symlinkSync(file, path.join(core, f));
  }
  const dejavu = writeSet(dir, "dejavu", { fontDirs: [core] });

  const urwPackage = await unpackUrw();
  if (!urwPackage.root) return { dejavu, urw: { skip: urwPackage.reason } };
  const linked = path.join(urwPackage.root, "etc", "fonts", "conf.d");
  const available = path.join(urwPackage.root, "usr", "share", "fontconfig", "conf.avail");
  // The package's rule links point at their installed place; point them into the unpacked copy.
  const extraRules = fs
    .readdirSync(linked)
    .map((f) => [f, path.join(available, path.basename(fs.readlinkSync(path.join(linked, f))))]);
  const urw = writeSet(dir, "urw", {
    fontDirs: [core, path.join(urwPackage.root, "usr", "share", "fonts")],
    extraRules,
  });
  return { dejavu, urw };
}
