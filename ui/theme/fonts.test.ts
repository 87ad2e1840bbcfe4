import { describe, expect, it } from "vitest";
import { dropAbsentFamilies, splitFamilies } from "./fonts";

describe("font stacks", () => {
  it.each([
    [
      '"SF Mono", "Cascadia Code", "Fira Code", monospace',
      ['"SF Mono"', '"Cascadia Code"', '"Fira Code"', "monospace"],
    ],
    [" system-ui ,-apple-system,  sans-serif ", ["system-ui", "-apple-system", "sans-serif"]],
    [`"A, B", 'C "D"', "E\\"F"`, ['"A, B"', `'C "D"'`, '"E\\"F"']],
    ["", []],
  ])("splits %s at the commas outside quotes", (list, entries) => {
    expect(splitFamilies(list)).toEqual(entries);
  });

  it("drops only the named families the machine lacks, asking once per name", async () => {
    const root = document.body.appendChild(document.createElement("div"));
    root.style.setProperty(
      "--font-mono",
      '"SF Mono", "Cascadia Code", "Fira Code", "Courier New", monospace',
    );
    root.style.setProperty(
      "--font-ui",
      '"SF Pro Display", "Segoe UI", "Cascadia Code", system-ui, sans-serif',
    );
    const asked: string[] = [];
    const installed = new Set(["Cascadia Code", "Courier New"]);
    await dropAbsentFamilies(root, async (family) => {
      asked.push(family);
      return installed.has(family);
    });
    // The bundled face and the keywords are never asked about.
    expect(asked.sort()).toEqual([
      "Cascadia Code",
      "Courier New",
      "SF Mono",
      "SF Pro Display",
      "Segoe UI",
    ]);
    expect(root.style.getPropertyValue("--font-mono")).toBe(
      '"Cascadia Code", "Fira Code", "Courier New", monospace',
    );
    expect(root.style.getPropertyValue("--font-ui")).toBe('"Cascadia Code", system-ui, sans-serif');
  });

  it("keeps a family whose answer failed, and leaves stacks alone where nothing is missing", async () => {
    const root = document.body.appendChild(document.createElement("div"));
    root.style.setProperty("--font-mono", '"SF Mono", "Fira Code", monospace');
    root.style.setProperty("--font-ui", "system-ui, sans-serif");
    let asked = 0;
    await dropAbsentFamilies(root, () => {
      asked++;
      return Promise.reject(new Error("no font interface"));
    });
    expect(asked).toBe(1);
    expect(root.style.getPropertyValue("--font-mono")).toBe('"SF Mono", "Fira Code", monospace');
    expect(root.style.getPropertyValue("--font-ui")).toBe("system-ui, sans-serif");
  });
});
