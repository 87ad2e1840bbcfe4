// Writes the Debian package's copyright file (machine-readable format 1.0): the program itself,
// then every npm package and font compiled into its page, with their licences. The npm packages
// and their licences come from ui/package-lock.json's installed tree through
// license-checker-rseidelsohn, never from a hand-kept list.
//
//   node scripts/copyright.mjs OUT
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const ui = join(root, "ui");
const out = process.argv[2];
if (!out) throw new Error("usage: node scripts/copyright.mjs OUT");

const found = JSON.parse(
  execFileSync(
    join(ui, "node_modules", ".bin", "license-checker-rseidelsohn"),
    ["--production", "--excludePrivatePackages", "--json", "--start", ui],
    { encoding: "utf8", maxBuffer: 64 << 20 },
  ),
);

// Optional peer dependencies of the page's packages (TypeScript and its type packages) count as
// production ones, but only the type checker reads them: nothing of them reaches the page.
const lock = JSON.parse(
  readFileSync(join(ui, "package-lock.json"), "utf8"),
).packages;

const packages = Object.values(found)
  .filter((p) => !lock[relative(ui, p.path)]?.devOptional)
  .map((p) => {
    const text = p.licenseFile ? readFileSync(p.licenseFile, "utf8") : "";
    const locked = lock[relative(ui, p.path)];
    return {
      name: relative(join(ui, "node_modules"), p.path),
      version: locked.version,
      license: p.licenses,
      text,
    };
  })
  .sort((a, b) => a.name.localeCompare(b.name));
if (packages.length === 0)
  throw new Error("no npm packages found: is ui/node_modules installed?");
for (const p of packages) {
  if (typeof p.license !== "string" || /UNKNOWN|\*|,/.test(p.license)) {
    throw new Error(
      `${p.name}: no single known licence (${p.license}); clarify it before shipping`,
    );
  }
}

// The copyright lines of a licence text, without the word itself; the rest is the licence.
const isCopyrightLine = (line) => /^\s*copyright\b/i.test(line);
const holders = (text) =>
  text
    .split("\n")
    .filter(isCopyrightLine)
    .map((line) =>
      line
        .replace(/^\s*copyright\s*(\(c\)|©)?\s*/i, "")
        .replace(/\s*all rights reserved\.?$/i, "")
        .trim(),
    )
    .filter(Boolean);
const licenceBody = (text) =>
  text
    .split("\n")
    .filter((line) => !isCopyrightLine(line))
    .join("\n")
    .replace(/^\s*(MIT License|The MIT License \(MIT\))?\s*\n/, "")
    .trim();
// A field's continuation lines start with a space; an empty line is " .".
const block = (text) =>
  text
    .split("\n")
    .map((line) => (line.trim() === "" ? " ." : ` ${line.trimEnd()}`))
    .join("\n");

const fonts = [
  {
    files: "ui/theme/icons.woff2",
    comment: "The recommendation icons' face, cut from Noto Color Emoji.",
    license: "OFL-1.1",
    text: readFileSync(join(ui, "theme", "icons.LICENSE.txt"), "utf8"),
  },
];

const paragraphs = [
  [
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
    "Upstream-Name: Tonvela",
    "Upstream-Contact: merobin",
    "Comment: The program's page is compiled into /usr/bin/tonvela together with the npm",
    " packages and fonts listed below, each under its own licence.",
  ],
  ["Files: *", "Copyright: 2026 merobin", "License: LicenseRef-proprietary"],
];
for (const p of packages) {
  paragraphs.push([
    `Files: ui/node_modules/${p.name}/*`,
    `Copyright: ${block(holders(p.text).join("\n") || `the authors of ${p.name}`).slice(1)}`,
    `License: ${p.license}`,
    `Comment: npm package ${p.name} ${p.version}, compiled into the page.`,
  ]);
}
for (const f of fonts) {
  paragraphs.push([
    `Files: ${f.files}`,
    `Copyright: ${block(holders(f.text).join("\n")).slice(1)}`,
    `License: ${f.license}`,
    `Comment: ${f.comment}`,
  ]);
}

// Each licence's text once, from the first file that carries it.
const texts = new Map([
  ["LicenseRef-proprietary", "All rights reserved by merobin."],
]);
for (const item of [...packages, ...fonts]) {
  if (!texts.has(item.license) && licenceBody(item.text)) {
    texts.set(item.license, licenceBody(item.text));
  }
}
for (const item of [...packages, ...fonts]) {
  if (!texts.has(item.license))
    throw new Error(`no text for the licence ${item.license}`);
}
for (const [name, text] of texts)
  paragraphs.push([`License: ${name}`, block(text)]);

writeFileSync(out, paragraphs.map((p) => p.join("\n")).join("\n\n") + "\n");
