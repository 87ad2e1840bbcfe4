// The bundled mono faces (theme/fonts.css) are fetched only once text asks for them. Asking
// for every weight up front, and drawing nothing until they are in, keeps the first frame from
// showing another face and then swapping.

export const MONO_FACE = "Fira Code";
export const MONO_WEIGHTS = [400, 600, 700] as const;

/**
 * Resolves when every weight of the bundled face is ready. A weight that fails to load does not
 * hold the page back: the stack's later names serve in its place.
 */
export async function loadMonoFaces(fonts: FontFaceSet | undefined = globalThis.document?.fonts) {
  if (!fonts) return;
  await Promise.allSettled(MONO_WEIGHTS.map((w) => fonts.load(`${w} 16px "${MONO_FACE}"`)));
}

/** The entries of a CSS font-family list, as written (quotes kept), split at commas outside quotes. */
export function splitFamilies(list: string): string[] {
  const out: string[] = [];
  let current = "";
  let quote: string | null = null;
  for (let i = 0; i < list.length; i++) {
    const c = list[i];
    if (quote) {
      current += c;
      if (c === "\\" && i + 1 < list.length) current += list[++i];
      else if (c === quote) quote = null;
    } else if (c === '"' || c === "'") {
      quote = c;
      current += c;
    } else if (c === ",") {
      if (current.trim()) out.push(current.trim());
      current = "";
    } else {
      current += c;
    }
  }
  if (current.trim()) out.push(current.trim());
  return out;
}

const unquote = (entry: string) => entry.slice(1, -1).replace(/\\(.)/g, "$1");

/** Whether the machine has a font by this family name, asked the way a stylesheet's
 * `local()` asks: the engine's own family matching, aliases included. */
export function hasLocalFamily(family: string): Promise<boolean> {
  const face = new FontFace("tonvela-probe", `local(${JSON.stringify(family)})`);
  return face.load().then(
    () => true,
    () => false,
  );
}

/**
 * Takes the named families that this machine lacks out of the theme's font stacks, before the
 * first frame. Text is drawn exactly as with the full stacks, since a family that is not there
 * is passed over anyway; but the engine pays for passing over it once per size and weight on
 * the page, which made the first frame's layout three to four times slower. Each name is asked
 * for once instead. Keywords (`system-ui`, `monospace`) and the bundled face stay as they are.
 * Where the engine has no font loading interface the stacks are left alone.
 */
export async function dropAbsentFamilies(
  root: HTMLElement | undefined = globalThis.document?.documentElement,
  has: ((family: string) => Promise<boolean>) | undefined = typeof FontFace === "undefined"
    ? undefined
    : hasLocalFamily,
  tokens: readonly string[] = ["--font-mono", "--font-ui"],
): Promise<void> {
  if (!root || !has) return;
  const style = getComputedStyle(root);
  const stacks = tokens.map((token) => splitFamilies(style.getPropertyValue(token)));
  const asked = new Map<string, Promise<boolean>>();
  for (const entry of stacks.flat()) {
    const quoted = entry.startsWith('"') || entry.startsWith("'");
    if (!quoted || asked.has(entry) || unquote(entry) === MONO_FACE) continue;
    asked.set(
      entry,
      has(unquote(entry)).catch(() => true), // when in doubt, keep it
    );
  }
  const present = new Map<string, boolean>();
  for (const [entry, answer] of asked) present.set(entry, await answer);
  tokens.forEach((token, i) => {
    const kept = stacks[i].filter((entry) => present.get(entry) !== false);
    if (kept.length !== stacks[i].length) root.style.setProperty(token, kept.join(", "));
  });
}
