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
