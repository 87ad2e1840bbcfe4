import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { buildZoneTable } from "../engine/zones";

// Read from disk: the test environment turns imported stylesheets into empty modules.
const css = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "theme.css"), "utf8");

function token(name: string): string | undefined {
  const m = new RegExp(`^\\s*${name}:\\s*([^;]+);`, "m").exec(css);
  return m?.[1]?.trim();
}

describe("theme tokens", () => {
  it.each([
    ["--bg-base", "#080c14"],
    ["--bg-card", "#0d1117"],
    ["--bg-elevated", "#131a24"],
    ["--bg-border", "#ffffff12"],
    ["--text-primary", "#e2e8f0"],
    ["--text-secondary", "#94a3b8"],
    ["--text-muted", "#8190a5"],
    ["--space-1", "4px"],
    ["--space-8", "32px"],
    ["--text-xs", "11px"],
    ["--text-display", "48px"],
    ["--radius-full", "9999px"],
    ["--transition-fast", "50ms ease"],
    ["--transition-slow", "0.25s ease"],
    // The bundled face joins under its own name: the stack keeps its order and names.
    ["--font-mono", '"SF Mono", "Cascadia Code", "Fira Code", "Courier New", monospace'],
    ["--font-ui", '"SF Pro Display", "Segoe UI", system-ui, -apple-system, sans-serif'],
  ])("%s is %s", (name, value) => {
    expect(token(name)).toBe(value);
  });

  it("has the whole spacing scale and nothing for a seventh step", () => {
    for (const n of [1, 2, 3, 4, 5, 6, 8]) expect(token(`--space-${n}`)).toBe(`${n * 4}px`);
    expect(token("--space-7")).toBeUndefined();
  });

  it("gives the zone tokens exactly the zone table's colours", () => {
    const names = {
      SILENT: "silent",
      QUIET: "quiet",
      GOOD: "good",
      LOUD: "loud",
      TOO_LOUD: "too-loud",
    };
    for (const zone of buildZoneTable(70))
      expect(token(`--zone-${names[zone.name]}`)).toBe(zone.color);
  });

  it("draws the focus ring as the 2 px base ring inside the 4 px quiet ring", () => {
    expect(token("--focus-ring")).toBe("0 0 0 2px var(--bg-base), 0 0 0 4px var(--zone-quiet)");
    expect(css).toMatch(/:focus-visible\s*\{[^}]*box-shadow:\s*var\(--focus-ring\)/);
  });
});
