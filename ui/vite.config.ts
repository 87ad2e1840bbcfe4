import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { readFileSync } from "node:fs";

// The one version of the program, shared with the host build (../VERSION).
const version = readFileSync(new URL("../VERSION", import.meta.url), "utf8").trim();

export default defineConfig({
  plugins: [react()],
  define: { __TONVELA_VERSION__: JSON.stringify(version) },
  // The measuring script builds its reference page (bench/floor) into a host of its own.
  root: process.env.TONVELA_UI_ROOT || undefined,
  base: "/",
  build: {
    outDir: process.env.TONVELA_UI_OUT ?? "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
  },
  test: {
    environment: "happy-dom",
    include: ["**/*.test.{ts,tsx}"],
    exclude: ["node_modules/**", "dist/**", "e2e/**"],
    setupFiles: ["./vitest.setup.ts"],
  },
});
