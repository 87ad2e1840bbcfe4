#!/usr/bin/env bash
# Rebuilds ui/theme/icons.woff2: the recommendation icons' glyphs, cut from Noto Color Emoji
# (SIL Open Font License 1.1, ui/theme/icons.LICENSE.txt), so that a machine without an emoji
# font draws them too, and every machine alike. Run by hand after changing the icon table in
# ui/sponsors/link.ts; the build uses the committed file and needs none of this.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/apt.sh
install_missing python3-fonttools python3-brotli

# The code points the icon table can show, variation selector included; the page's
# font-face rule names the same ones (a unit test compares the two).
codepoints=$(node --input-type=module -e '
  import { readFileSync } from "node:fs";
  const src = readFileSync("ui/sponsors/link.ts", "utf8");
  const table = src.slice(src.indexOf("const SPONSOR_ICONS"), src.indexOf("export function sponsorIcon"));
  const fallback = src.slice(src.indexOf("export function sponsorIcon")).match(/"([^"]+)";\s*\n}/)[1];
  const chars = [...table.matchAll(/: "([^"]+)"/g)].map((m) => m[1]).concat(fallback);
  const cps = [...new Set(chars.flatMap((s) => [...s].map((c) => c.codePointAt(0))))].sort((a, b) => a - b);
  console.log(cps.map((c) => "U+" + c.toString(16).toUpperCase()).join(","));
')
echo "code points: $codepoints"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent @fontsource/noto-color-emoji@5.3.2 >/dev/null && tar xzf ./*.tgz)
/usr/bin/python3 -m fontTools.subset "$work/package/files/noto-color-emoji-emoji-400-normal.woff2" \
  --unicodes="$codepoints" --layout-features='*' --flavor=woff2 \
  --output-file=ui/theme/icons.woff2
cp "$work/package/LICENSE" ui/theme/icons.LICENSE.txt
ls -l ui/theme/icons.woff2
