// Which language the interface speaks, decided once before the first frame. The web view's own
// preference always wins; the cached code only matters when the web view reports none.

export const LANGUAGE_CACHE_KEY = "tonvela_language";

export interface LanguageSources {
  /** navigator.languages, in preference order. */
  languages?: readonly (string | null | undefined)[] | null;
  /** navigator.language. */
  language?: string | null;
  /** The code cached by an earlier run, if any. */
  cached?: string | null;
  /** The document's own language. */
  documentLanguage?: string | null;
}

/**
 * Canonical case of a language tag, and nothing more: es-mx becomes es-MX, zh-hant-tw becomes
 * zh-Hant-TW, EN becomes en. The subtags themselves are kept, so an old code such as iw stays
 * iw (Intl.getCanonicalLocales would also swap it for he). From the first singleton on
 * (extensions, private use) every subtag is lower case.
 */
export function canonicalLanguage(code: string): string {
  let afterSingleton = false;
  return code
    .split("-")
    .map((part, i) => {
      const lower = part.toLowerCase();
      if (i === 0 || afterSingleton) return lower;
      if (part.length === 1) {
        afterSingleton = true;
        return lower;
      }
      if (part.length === 2) return part.toUpperCase();
      if (part.length === 4 && /^[a-z]+$/i.test(part))
        return lower[0]!.toUpperCase() + lower.slice(1);
      return lower;
    })
    .join("-");
}

/** The first non-empty candidate, in canonical case; "en" when there is none at all. */
export function chooseLanguage(sources: LanguageSources): string {
  const candidates = [
    ...(sources.languages ?? []),
    sources.language,
    sources.cached,
    sources.documentLanguage,
  ];
  for (const candidate of candidates) {
    const code = typeof candidate === "string" ? candidate.trim() : "";
    if (code !== "") return canonicalLanguage(code);
  }
  return "en";
}

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function readCachedLanguage(): string | null {
  try {
    return storage()?.getItem(LANGUAGE_CACHE_KEY) ?? null;
  } catch {
    return null;
  }
}

export function cacheLanguage(code: string): void {
  try {
    storage()?.setItem(LANGUAGE_CACHE_KEY, code);
  } catch {
    // A full or refused storage only costs the next run its fallback.
  }
}

/** Reads every source the running page offers and picks the language. */
export function detectLanguage(): string {
  const nav = typeof navigator === "undefined" ? undefined : navigator;
  return chooseLanguage({
    languages: nav?.languages,
    language: nav?.language,
    cached: readCachedLanguage(),
    documentLanguage: typeof document === "undefined" ? "en" : document.documentElement.lang,
  });
}
