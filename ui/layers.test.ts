// The page's folders form layers: each may import only those below it, no module reaches itself
// by way of others, and test helpers stay out of the shipped page (Vite bundles whatever the
// page's modules import). Read from the sources, so a moved file whose old path is still named
// somewhere, even in a mock, shows up here too.

import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, posix, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const UI = dirname(fileURLToPath(import.meta.url));
// Not modules of the page: packages, build output, and what runs outside Vitest.
const SKIP = new Set(["node_modules", "dist", "e2e", "bench", "test-results", "public"]);

/** The page folders a shipped module of each folder may import, besides its own. */
const MAY_IMPORT: Record<string, readonly string[]> = {
  bridge: [],
  engine: [],
  i18n: [],
  theme: [],
  host: ["bridge", "engine"],
  sessions: ["bridge", "engine"],
  sponsors: ["bridge", "engine"],
  views: ["bridge", "engine", "host", "i18n", "sessions", "sponsors", "theme"],
  ".": ["bridge", "engine", "host", "i18n", "sessions", "sponsors", "theme", "views"],
};
/** Folders whose modules must run without React: the store is read through zustand/vanilla. */
const WITHOUT_REACT = new Set(["bridge", "engine", "host", "sessions", "sponsors"]);
const REACT = /^(react|react-dom|react-i18next|zustand)(\/|$)(?!vanilla)/;
const TEST_LIBRARY = /^(vitest|@testing-library\/)/;

function pageFiles(dir = UI): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    if (e.isDirectory()) return SKIP.has(e.name) ? [] : pageFiles(join(dir, e.name));
    return [relative(UI, join(dir, e.name))];
  });
}

const files = pageFiles();
const known = new Set(files);
const modules = files.filter((f) => /\.tsx?$/.test(f) && !f.endsWith(".d.ts"));
/** Tests, their helpers and the build's own configuration: none of it is in the shipped page. */
const notShipped = (f: string) =>
  /\.test\.tsx?$/.test(f) || f.startsWith("testing/") || /^vite(st\.setup|\.config)\.ts$/.test(f);
const folderOf = (f: string) => (f.includes("/") ? f.slice(0, f.indexOf("/")) : ".");

const SPECIFIERS = [
  /^\s*(?:import|export)\b[^;]*?\bfrom\s*"([^"]+)"/gm,
  /^\s*import\s*"([^"]+)"/gm,
  /\b(?:import|vi\.mock|vi\.doMock)\(\s*"([^"]+)"/g,
];

interface Import {
  from: string;
  specifier: string;
  /** The page file it names, for a relative path that names one. */
  target?: string;
}

function importsOf(file: string): Import[] {
  const text = readFileSync(join(UI, file), "utf8");
  const found = new Set<string>();
  for (const pattern of SPECIFIERS) for (const m of text.matchAll(pattern)) found.add(m[1]!);
  return [...found].map((specifier) => {
    if (!specifier.startsWith(".")) return { from: file, specifier };
    const base = posix.normalize(posix.join(posix.dirname(file), specifier));
    const target = [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`].find((c) =>
      known.has(c),
    );
    return { from: file, specifier, target };
  });
}

const imports = modules.flatMap(importsOf);
const shipped = imports.filter((i) => !notShipped(i.from));
const show = (i: Import) => `${i.from} → ${i.target ?? i.specifier}`;

describe("the page's imports", () => {
  it("every relative path names a file", () => {
    expect(imports.filter((i) => i.specifier.startsWith(".") && !i.target).map(show)).toEqual([]);
  });

  it("each folder imports only the folders below it, and only the views use React", () => {
    const upward = shipped.filter((i) => {
      if (!i.target) return WITHOUT_REACT.has(folderOf(i.from)) && REACT.test(i.specifier);
      const [from, to] = [folderOf(i.from), folderOf(i.target)];
      return from !== to && !(MAY_IMPORT[from] ?? []).includes(to);
    });
    expect(upward.map(show)).toEqual([]);
  });

  it("test helpers and test libraries stay out of the shipped page", () => {
    const leaks = shipped.filter((i) =>
      i.target ? notShipped(i.target) : TEST_LIBRARY.test(i.specifier),
    );
    expect(leaks.map(show)).toEqual([]);
  });

  it("no module imports itself by way of others", () => {
    const next = new Map<string, string[]>();
    for (const i of shipped)
      if (i.target && /\.tsx?$/.test(i.target)) {
        next.set(i.from, [...(next.get(i.from) ?? []), i.target]);
      }
    const cycles: string[] = [];
    const done = new Set<string>();
    const path: string[] = [];
    const visit = (f: string): void => {
      const at = path.indexOf(f);
      if (at >= 0) {
        cycles.push([...path.slice(at), f].join(" → "));
        return;
      }
      if (done.has(f)) return;
      path.push(f);
      for (const t of next.get(f) ?? []) visit(t);
      path.pop();
      done.add(f);
    };
    for (const f of modules) visit(f);
    expect(cycles).toEqual([]);
  });
});
