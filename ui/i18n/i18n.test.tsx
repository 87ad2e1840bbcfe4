import { render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import i18next, { chooseRunLanguage } from "./index";
import { en } from "./en";
import { es } from "./es";
import { LANGUAGE_CACHE_KEY, canonicalLanguage, chooseLanguage } from "./language";
import { RichText, type RichTextKey } from "./RichText";

// The key list as the product defines it, section by section; both tables must hold exactly these.
// prettier-ignore
const KEYS: Record<string, string[]> = {
  app: [
    "title", "start", "stop", "pause", "resume", "paused", "miniMode", "shortcuts",
    "warmupTitle", "warmupText", "micError", "expandTooltip", "updateAvailable", "updateNow",
    "micLost", "micLostShort", "micInUse",
  ],
  zones: ["SILENT", "QUIET", "GOOD", "LOUD", "TOO_LOUD"],
  stats: ["session", "peak", "tooLoud", "streak", "bestStreak", "duration"],
  threshold: ["limit"],
  wave: ["limit"],
  mic: ["label", "device", "unavailable"],
  breathing: ["inhale", "exhale", "hint", "cyclesLeft", "cyclesLeft_other", "skip"],
  microRest: ["title", "text", "dismiss"],
  calibration: [
    "welcomeTitle", "welcomeText", "featureCalibration", "featureCalibrationDesc",
    "featureZones", "featureZonesDesc", "featureAlerts", "featureAlertsDesc", "featureCooldown",
    "featureCooldownDesc", "featureStreaks", "featureStreaksDesc", "featureScoring",
    "featureScoringDesc", "next", "skipSetup", "howTitle", "howText1", "howText2",
    "howInstruction", "warmupTitle", "warmupText", "setManually", "listeningTitle",
    "listeningHint", "completeTitle", "avgLevel", "suggestedLimit", "completeText", "useSetting",
    "redo",
  ],
  summary: [
    "title", "targetHit", "targetMiss", "goalText", "acceptChallenge", "newSession", "done",
    "copyResults", "copied", "vsLast", "adjustThreshold", "tipTooLoudHigh", "tipFrequentSpikes",
    "tipMostlySilent", "tipShortStreaks", "tipGreatSession", "tipDefault", "excellent", "great",
    "good", "needsWork", "keepPracticing",
  ],
  sponsor: ["recommended", "learnMore", "visit", "dismiss"],
  history: [
    "title", "sessions", "improving", "declining", "stable", "avg", "showAll", "hide", "score",
    "duration", "bestStreak", "threshold",
  ],
  export: ["csv", "tooltip"],
  privacy: [
    "link", "title", "audioTitle", "audioText", "dataTitle", "dataText", "networkTitle",
    "networkText", "sponsorsTitle", "sponsorsText", "rightsTitle", "rightsText", "close",
  ],
  settings: [
    "link", "title", "soundTitle", "soundDesc", "soundAlerts", "miniTitle", "miniPosition",
    "topRight", "topLeft", "aboutTitle", "version",
  ],
  a11y: [
    "level", "tooLoud", "backFromTooLoud", "alertTier", "streak", "summaryScore",
    "listeningStart", "listeningEnd", "listeningLevel", "close", "dismissUpdate", "expand",
  ],
};
const EXPECTED_KEYS = Object.entries(KEYS).flatMap(([s, names]) => names.map((n) => `${s}.${n}`));

const PLACEHOLDERS: Record<string, string[]> = {
  "app.updateAvailable": ["version"],
  "app.micInUse": ["device"],
  "threshold.limit": ["value"],
  "summary.adjustThreshold": ["value"],
  "history.avg": ["value"],
  "breathing.cyclesLeft": ["count"],
  "breathing.cyclesLeft_other": ["count"],
  "history.sessions": ["count"],
  "summary.targetHit": ["percent"],
  "summary.targetMiss": ["percent"],
  "summary.goalText": ["threshold"],
  "a11y.backFromTooLoud": ["zone"],
  "a11y.alertTier": ["tier"],
  "a11y.streak": ["time"],
  "a11y.summaryScore": ["score", "label"],
  "a11y.listeningEnd": ["value"],
};
const RICH_KEYS: RichTextKey[] = [
  "calibration.howText1",
  "calibration.howText2",
  "calibration.completeText",
  "summary.targetHit",
  "summary.targetMiss",
  "summary.goalText",
];

function flatten(table: Record<string, Record<string, string>>): Map<string, string> {
  const out = new Map<string, string>();
  for (const [section, texts] of Object.entries(table))
    for (const [name, text] of Object.entries(texts)) out.set(`${section}.${name}`, text);
  return out;
}

describe("translation tables", () => {
  it.each([
    ["en", en],
    ["es", es],
  ])("%s holds exactly the 149 keys, each with its placeholders and markers", (_lang, table) => {
    const flat = flatten(table);
    expect(flat.size).toBe(149);
    expect([...flat.keys()].sort()).toEqual([...EXPECTED_KEYS].sort());
    for (const [key, text] of flat) {
      expect(text.trim(), key).not.toBe("");
      const names = [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]);
      expect(names, key).toEqual(PLACEHOLDERS[key] ?? []);
      const rich = RICH_KEYS.includes(key as RichTextKey);
      expect(/<strong>[^<]+<\/strong>/.test(text), key).toBe(rich);
      if (!rich) expect(text, key).not.toMatch(/[<>]/);
    }
  });

  it("keeps the texts that read the same in both languages", () => {
    for (const key of ["mic.label", "settings.miniTitle", "app.title"]) {
      expect(flatten(es).get(key)).toBe(flatten(en).get(key));
    }
  });
});

describe("language choice", () => {
  it.each<[string, Parameters<typeof chooseLanguage>[0], string]>([
    ["es-ES first", { languages: ["es-ES", "en-US"], language: "es-ES" }, "es-ES"],
    ["lower-case region", { languages: ["es-mx"], cached: "en" }, "es-MX"],
    ["plain es", { languages: ["es"], language: "es" }, "es"],
    ["only the first counts", { languages: ["fr-FR", "es-ES"], cached: "es" }, "fr-FR"],
    ["current language after list", { languages: [], language: "de-at" }, "de-AT"],
    ["cache when nothing reported", { languages: [], language: "", cached: "es" }, "es"],
    ["empty entries dropped", { languages: ["", "  "], language: undefined, cached: "" }, "en"],
    ["document language last", { documentLanguage: "en" }, "en"],
  ])("%s", (_name, sources, expected) => {
    expect(chooseLanguage({ documentLanguage: "en", ...sources })).toBe(expected);
  });

  // Only the case changes: old or replaced codes keep their subtags.
  it.each([
    ["es-mx", "es-MX"],
    ["ES-mx", "es-MX"],
    ["EN", "en"],
    ["iw", "iw"],
    ["mo", "mo"],
    ["iw-il", "iw-IL"],
    ["de-dd", "de-DD"],
    ["zh-hant-tw", "zh-Hant-TW"],
    ["SR-LATN-RS", "sr-Latn-RS"],
    ["de-ch-1901", "de-CH-1901"],
    ["en-US-x-AB-Test", "en-US-x-ab-test"],
    ["x_Y", "x_y"],
  ])("%s in canonical case is %s", (code, expected) => {
    expect(canonicalLanguage(code)).toBe(expected);
  });

  it.each([
    [["es-ES"], "MUY ALTO"],
    [["es-MX"], "MUY ALTO"],
    [["es"], "MUY ALTO"],
    [["fr-FR", "es-ES"], "TOO LOUD"],
    [[], "MUY ALTO"], // nothing reported, "es" cached
  ])("navigator %j shows %s", (languages, expected) => {
    const lng = chooseLanguage({ languages, language: languages[0] ?? "", cached: "es" });
    expect(i18next.getFixedT(lng)("zones.TOO_LOUD")).toBe(expected);
  });
});

describe("start-up detection", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    localStorage.clear();
  });

  it("uses the cached code when the web view reports no language, and caches the choice", () => {
    vi.spyOn(navigator, "languages", "get").mockReturnValue([]);
    vi.spyOn(navigator, "language", "get").mockReturnValue("");
    localStorage.setItem(LANGUAGE_CACHE_KEY, "es");
    const lng = chooseRunLanguage();
    expect(lng).toBe("es");
    expect(i18next.getFixedT(lng)("stats.streak")).toBe("Racha");
    expect(localStorage.getItem(LANGUAGE_CACHE_KEY)).toBe("es");
  });

  it("replaces the cache with the web view's language", () => {
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["en-gb", "es"]);
    localStorage.setItem(LANGUAGE_CACHE_KEY, "es");
    const lng = chooseRunLanguage();
    expect(i18next.getFixedT(lng)("stats.streak")).toBe("Streak");
    expect(localStorage.getItem(LANGUAGE_CACHE_KEY)).toBe("en-GB");
  });

  it("caches an old code as it came, in canonical case, and shows English for it", () => {
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["IW-il", "es"]);
    const lng = chooseRunLanguage();
    expect(lng).toBe("iw-IL");
    expect(localStorage.getItem(LANGUAGE_CACHE_KEY)).toBe("iw-IL");
    expect(i18next.getFixedT(lng)("stats.streak")).toBe("Streak");
  });

  it("is initialised on import, with the web view's first language", () => {
    expect(i18next.isInitialized).toBe(true);
    expect(i18next.language).toBe(navigator.languages[0]);
    expect(document.documentElement.lang).toBe("en");
  });
});

describe("lookup", () => {
  it.each([
    ["en", 0, "0 breaths left"],
    ["en", 1, "1 breath left"],
    ["en", 2, "2 breaths left"],
    ["es-MX", 0, "0 respiraciones restantes"],
    ["es-MX", 1, "1 respiración restante"],
    ["es-MX", 2, "2 respiraciones restantes"],
    // French counts 0 as "one", but the English fallback applies English rules.
    ["fr-FR", 0, "0 breaths left"],
  ])("%s plural of %i", (lng, count, expected) => {
    expect(i18next.getFixedT(lng)("breathing.cyclesLeft", { count })).toBe(expected);
  });

  it("uses the single text of a key without plural forms for every count", () => {
    const t = i18next.getFixedT("en");
    expect(t("history.sessions", { count: 1 })).toBe("1 sessions");
    expect(t("history.sessions", { count: 5 })).toBe("5 sessions");
  });

  it("inserts values unchanged and shows a missing key as itself", () => {
    const t = i18next.getFixedT("es-AR");
    expect(t("threshold.limit", { value: "<b>&'" })).toBe("Límite: <b>&'");
    expect(t("app.updateAvailable", { version: "1.0.5" })).toBe("Actualización v1.0.5 disponible");
    expect(t("nothing.here")).toBe("nothing.here");
    expect(i18next.getFixedT("en")("zones.TOO_LOUD")).toBe("TOO LOUD");
  });
});

describe("RichText", () => {
  it.each(RICH_KEYS)("%s shows its marked words in bold, never the markers", async (key) => {
    const before = i18next.language;
    try {
      for (const lng of ["en", "es"]) {
        await i18next.changeLanguage(lng);
        const { container, unmount } = render(
          <RichText i18nKey={key} values={{ percent: 81, threshold: 47 }} />,
        );
        const strong = container.querySelectorAll("strong");
        expect(strong).toHaveLength(1);
        expect(strong[0]!.textContent!.length).toBeGreaterThan(0);
        expect(container.textContent).not.toContain("<strong>");
        expect(container.textContent).not.toContain("{{");
        unmount();
      }
    } finally {
      await i18next.changeLanguage(before);
    }
  });

  it("renders a value as text even when it looks like markup", async () => {
    const before = i18next.language;
    try {
      await i18next.changeLanguage("en");
      const { container } = render(
        <RichText i18nKey="summary.goalText" values={{ threshold: '<img src="x">' }} />,
      );
      expect(container.querySelector("img")).toBeNull();
      expect(container.querySelector("strong")!.textContent).toBe('<img src="x">');
    } finally {
      await i18next.changeLanguage(before);
    }
  });
});
