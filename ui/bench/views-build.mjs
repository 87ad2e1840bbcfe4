// Builds the views fixture page (production React, like the shipped page) into a folder.

import path from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { build } from "vite";

const UI_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

/** Returns the URL path of the fixture page inside `outDir`. */
export async function buildViewsFixture(outDir) {
  await build({
    configFile: false,
    root: UI_DIR,
    base: "/",
    logLevel: "warn",
    plugins: [react()],
    build: {
      outDir,
      emptyOutDir: true,
      rollupOptions: { input: path.join(UI_DIR, "bench", "views-fixture.html") },
    },
  });
  return "/bench/views-fixture.html";
}
