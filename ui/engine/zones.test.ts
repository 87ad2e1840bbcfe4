import { describe, expect, it } from "vitest";
import {
  buildZoneTable,
  classifyZone,
  getCurrentZoneTable,
  resetZoneClassifier,
  setCurrentZoneTable,
} from "./zones";

const bounds = (t: number) => buildZoneTable(t).map((z) => z.max);

describe("buildZoneTable", () => {
  it.each([
    [20, [4, 10, 17, 20, 100]],
    [10, [4, 10, 17, 20, 100]],
    [-5, [4, 10, 17, 20, 100]],
    [30, [6, 15, 26, 30, 100]],
    [50, [10, 25, 43, 50, 100]],
    [70, [14, 35, 60, 70, 100]],
    [85, [17, 43, 72, 85, 100]],
    [100, [20, 50, 85, 100, 100]],
  ])("threshold %i gives bounds %j", (t, expected) => {
    expect(bounds(t)).toEqual(expected);
  });

  it("has the five named rows with their colours, in order", () => {
    expect(buildZoneTable(70).map((z) => [z.name, z.color, z.bg])).toEqual([
      ["SILENT", "#2ecc71", "#0a1f12"],
      ["QUIET", "#00bcd4", "#071a1f"],
      ["GOOD", "#76ff03", "#0f1f04"],
      ["LOUD", "#ffc107", "#1f1400"],
      ["TOO_LOUD", "#ff1744", "#1f0007"],
    ]);
  });
});

describe("classifyZone", () => {
  const walk = (levels: number[]) => levels.map((l) => classifyZone(l).name);

  it("starts from the threshold-70 table in SILENT", () => {
    expect(getCurrentZoneTable().map((z) => z.max)).toEqual([14, 35, 60, 70, 100]);
    expect(classifyZone(0).name).toBe("SILENT");
  });

  it("follows the worked walk at threshold 70", () => {
    expect(walk([15, 18, 12, 11])).toEqual(["SILENT", "QUIET", "QUIET", "SILENT"]);
    expect(walk([18, 64, 73, 74, 68, 67])).toEqual([
      "QUIET",
      "LOUD",
      "LOUD",
      "TOO_LOUD",
      "TOO_LOUD",
      "LOUD",
    ]);
    expect(walk([100, 30])).toEqual(["TOO_LOUD", "QUIET"]);
  });

  it("jumps in one step both ways and is stable on repeats", () => {
    expect(walk([100, 100, 0, 0])).toEqual(["TOO_LOUD", "TOO_LOUD", "SILENT", "SILENT"]);
    // bound + 3 stays, one more leaves
    expect(walk([17, 18])).toEqual(["SILENT", "QUIET"]);
  });

  it("never enters TOO_LOUD at threshold 100", () => {
    setCurrentZoneTable(buildZoneTable(100));
    expect(walk([100])).toEqual(["LOUD"]);
  });

  it("keeps its position across a table change until the next level", () => {
    expect(classifyZone(50).name).toBe("GOOD"); // threshold 70: 50 ≤ 63
    setCurrentZoneTable(buildZoneTable(30)); // bounds 6, 15, 26, 30
    expect(classifyZone(28).name).toBe("GOOD"); // 28 ≤ 26 + 3: stays in GOOD
    expect(classifyZone(34).name).toBe("TOO_LOUD");
    resetZoneClassifier();
    expect(classifyZone(8).name).toBe("SILENT"); // 8 ≤ 6 + 3
  });
});
