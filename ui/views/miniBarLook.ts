// The mini bar's figures and its alert look, kept free of rendering so the numbers can be
// checked on their own.

import { zoneColor } from "../engine/zones";
import { hex2 } from "./drawing/easing";
import { alertPulse } from "./drawing/motion";

export const MINI_HEIGHT = 44;
export const MINI_HEIGHT_WITH_ROW = 84;

// As a value that a fade can mix and an alpha can follow.
const TOO_LOUD = zoneColor("TOO_LOUD");

export interface BarLook {
  borderColor: string;
  boxShadow: string;
  /** The glow moves by itself: it must be redrawn while nothing else changes. */
  pulsing: boolean;
}

/** The alert tiers at which the glow pulses. */
export const PULSING_TIERS: ReadonlySet<number> = new Set([2, 3]);

// The pulse at `p` (0 at rest, 1 at its midpoint): 4 px at alpha 0x4d, 16 px at 0xb3.
function pulseShadow(p: number): string {
  const blur = 4 + 12 * p;
  return `0 0 ${Math.round(blur * 100) / 100}px ${TOO_LOUD}${hex2(0x4d + (0xb3 - 0x4d) * p)}`;
}

/** The bar's glow outside an alert pulse, in the zone colour `color` (#rrggbb). */
export function restGlow(color: string): string {
  return `0 0 4px ${color}20`;
}

/**
 * Border and glow for the zone colour `color` (#rrggbb) at alert tier `tier`; `elapsedMs` is
 * the time since the tier's pulse began.
 */
export function barAlertLook(color: string, tier: number, elapsedMs = 0): BarLook {
  if (PULSING_TIERS.has(tier)) {
    return {
      borderColor: TOO_LOUD,
      boxShadow: pulseShadow(alertPulse(tier, elapsedMs)),
      pulsing: true,
    };
  }
  return {
    borderColor: tier >= 1 ? TOO_LOUD : `${color}40`,
    boxShadow: restGlow(color),
    pulsing: false,
  };
}

// The strip's glow, an 8 px blur at half strength, drawn as three sharp rings of falling
// strength that follow the blur's fade. The fill changes width on nearly every redraw, and a
// blur would be computed anew each time; rings are plain fills.
const STRIP_GLOW_RINGS: readonly [number, string][] = [
  [1.6, "1a"],
  [4, "14"],
  [6.8, "0c"],
];

export function stripGlow(color: string): string {
  return STRIP_GLOW_RINGS.map(([spread, alpha]) => `0 0 0 ${spread}px ${color}${alpha}`).join(", ");
}
