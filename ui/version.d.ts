// Defined by vite.config.ts from the repository's VERSION file.
declare const __TONVELA_VERSION__: string;
