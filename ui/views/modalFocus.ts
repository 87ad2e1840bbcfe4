// Keyboard focus for modal cards. The window's controls stay in the page behind a card, where a
// keyboard user would otherwise Tab on into buttons that the dimmed layer hides; so focus moves
// into the card when it shows, Tab and Shift+Tab go round its own controls, and the control that
// had focus before gets it back when the card goes.

import { useEffect, type RefObject } from "react";

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** The cards showing, the last one on top: only that one keeps the focus. */
const shown: HTMLElement[] = [];

function onTab(e: KeyboardEvent): void {
  const card = shown.at(-1);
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

/** Keeps focus in `card` while the calling component shows it (the card needs tabIndex -1). */
export function useModalFocus(card: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const el = card.current;
    if (el === null) return;
    const before = document.activeElement;
    if (shown.length === 0) document.addEventListener("keydown", onTab, true);
    shown.push(el);
    if (!el.contains(document.activeElement)) el.focus({ preventScroll: true });
    return () => {
      shown.splice(shown.indexOf(el), 1);
      if (shown.length === 0) document.removeEventListener("keydown", onTab, true);
      // Back to where the user was, if that control is still there and nothing took focus since.
      const lost = document.activeElement === document.body || el.contains(document.activeElement);
      if (lost && before instanceof HTMLElement && before.isConnected) {
        before.focus({ preventScroll: true });
      }
    };
  }, [card]);
}
