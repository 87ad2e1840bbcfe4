// Runs before every test file. The engine and the translation layer keep program-wide state in
// their modules (the zone classifier and its table, the weight-table cache, the language), and
// the tests in a file share those modules: each test starts from the state the page starts
// with, whatever the tests before it did.

import i18next from "i18next";
import { afterEach, beforeEach } from "vitest";
import { aWeightTable } from "./engine/loudness";
import { getCurrentZoneTable, resetZoneClassifier, setCurrentZoneTable } from "./engine/zones";

// Taken before any test runs, so a wrong start-up table is still seen by the tests that check it.
const startTable = getCurrentZoneTable();
let language: string | undefined;

beforeEach(() => {
  setCurrentZoneTable(startTable);
  resetZoneClassifier();
  // An empty table for no real rate: every test builds the weights it asks for.
  aWeightTable(0, 0);
  language = i18next.language;
});

afterEach(async () => {
  if (i18next.isInitialized && i18next.language !== language) {
    await i18next.changeLanguage(language);
  }
});
