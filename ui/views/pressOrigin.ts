// Where a click's press began. The engine sends a press released on another element to the two
// elements' common ancestor as a click: a drag out of a panel's card lands on the dimmed layer,
// a button let go of elsewhere on the mini bar lands on the bar.

import { useRef, type MouseEvent } from "react";

/**
 * Mouse handlers for an element whose own click runs `onClick`, except for a click whose press
 * began where `foreign` says (given the pressed element and the element itself).
 */
export function useOwnClick(
  foreign: (pressed: Element, self: Element) => boolean,
  onClick: (e: MouseEvent) => void,
) {
  const pressedElsewhere = useRef(false);
  return {
    onMouseDown: (e: MouseEvent) => {
      pressedElsewhere.current = foreign(e.target as Element, e.currentTarget as Element);
    },
    onClick: (e: MouseEvent) => {
      const elsewhere = pressedElsewhere.current;
      pressedElsewhere.current = false;
      if (!elsewhere) onClick(e);
    },
  };
}
