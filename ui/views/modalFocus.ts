// Keyboard focus for modal cards. The window's controls stay in the page behind a card, where a
// keyboard user would otherwise Tab on into buttons that the dimmed layer hides; so focus moves
// into the card when it shows, Tab and Shift+Tab go round its own controls, and the control that
// had focus before gets it back when the card goes.

import { useEffect, type RefObject } from "react";

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** Lower layers first: a card of a higher layer covers every card of a lower one. */
export type ModalLayer = "summary" | "top";
const RANK: Record<ModalLayer, number> = { summary: 0, top: 1 };

interface ShownCard {
  el: HTMLElement;
  rank: number;
  /** Where focus goes back to when this card goes: the control, or the card, it came from. */
  before: Element | null;
}

/** The cards showing, bottom to top: only the last one holds the focus. */
const shown: ShownCard[] = [];

/** Puts a card in its layer's place; returns true when it is now the top card. */
function add(el: HTMLElement, layer: ModalLayer): boolean {
  const rank = RANK[layer];
  let at = shown.length;
  while (at > 0 && shown[at - 1]!.rank > rank) at--;
  if (at === shown.length) {
    shown.push({ el, rank, before: document.activeElement });
    return true;
  }
  // Shown beneath a higher card (a stop while a panel is open): it waits for its turn. The card
  // above now hands focus to it when it goes, and this one hands it on to where that one would.
  const above = shown[at]!;
  shown.splice(at, 0, { el, rank, before: above.before });
  above.before = el;
  return false;
}

function remove(el: HTMLElement): Element | null {
  const at = shown.findIndex((c) => c.el === el);
  if (at < 0) return null;
  const [gone] = shown.splice(at, 1);
  for (const c of shown) if (c.before === el) c.before = gone!.before;
  return gone!.before;
}

function onTab(e: KeyboardEvent): void {
  const card = shown.at(-1)?.el;
  if (e.key !== "Tab" || card === undefined) return;
  const items = [...card.querySelectorAll<HTMLElement>(FOCUSABLE)];
  const active = document.activeElement;
  const inside = active instanceof Node && card.contains(active) && active !== card;
  let next: HTMLElement | undefined;
  if (items.length === 0) next = card;
  else if (e.shiftKey && (!inside || active === items[0])) next = items.at(-1);
  else if (!e.shiftKey && (!inside || active === items.at(-1))) next = items[0];
  if (next === undefined) return; // a step between the card's own controls
  e.preventDefault();
  next.focus();
}

/**
 * Keeps focus in `card` while the calling component shows it and no card of a higher layer
 * covers it (the card needs tabIndex -1).
 */
export function useModalFocus(
  card: RefObject<HTMLElement | null>,
  layer: ModalLayer = "top",
): void {
  useEffect(() => {
    const el = card.current;
    if (el === null) return;
    if (shown.length === 0) document.addEventListener("keydown", onTab, true);
    if (add(el, layer) && !el.contains(document.activeElement)) el.focus({ preventScroll: true });
    return () => {
      const before = remove(el);
      if (shown.length === 0) document.removeEventListener("keydown", onTab, true);
      // Back to where the user was, if that control is still there and nothing took focus since.
      const lost = document.activeElement === document.body || el.contains(document.activeElement);
      if (lost && before instanceof HTMLElement && before.isConnected) {
        before.focus({ preventScroll: true });
      }
    };
  }, [card, layer]);
}
