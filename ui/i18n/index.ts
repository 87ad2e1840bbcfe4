// Sets up the translation tables. Imported for its effect before the first render, so every
// view can translate synchronously from its first frame.

import i18next from "i18next";
import { initReactI18next } from "react-i18next";
import { en } from "./en";
import { es } from "./es";
import { cacheLanguage, detectLanguage } from "./language";

export const resources = {
  en: { translation: en },
  es: { translation: es },
} as const;

/**
 * Lookup runs L, then L without its region, then English; a key missing from all of them shows
 * itself. Plurals follow Intl.PluralRules per language of that chain: the `_other` form when the
 * category says so, and the plain key (the singular) when no form with the category's suffix
 * exists, which is how the `one` case is served.
 */
export function initI18n(lng: string): typeof i18next {
  // Chosen once per run: there is no language switch.
  if (i18next.isInitialized) return i18next;
  void i18next.use(initReactI18next).init({
    resources,
    lng,
    fallbackLng: "en",
    load: "all",
    initAsync: false,
    returnNull: false,
    returnEmptyString: true,
    interpolation: { escapeValue: false },
    react: { useSuspense: false },
  });
  return i18next;
}

/** The language for this run, from the web view (or the cache), stored as the new cache. */
export function chooseRunLanguage(): string {
  const language = detectLanguage();
  cacheLanguage(language);
  return language;
}

initI18n(chooseRunLanguage());
// Screen readers and hyphenation should follow the table that is actually shown.
if (typeof document !== "undefined")
  document.documentElement.lang = i18next.resolvedLanguage ?? "en";

export default i18next;
