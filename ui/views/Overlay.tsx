// A modal layer above everything else: the dimmed window with one card in its middle. A click
// on the dimmed area closes it; a click anywhere inside the card never does.

import { useRef, type ReactNode } from "react";

export interface OverlayProps {
  onClose?: () => void;
  /** Extra class of the card, for its width and height. */
  cardClassName?: string;
  label: string;
  children: ReactNode;
}

export function Overlay({ onClose, cardClassName, label, children }: OverlayProps) {
  // A press in the card released on the dimmed area (a drag out of a toggle, a selection) is
  // sent as a click to the layer, their common ancestor: it is the card's, and closes nothing.
  const pressedInCard = useRef(false);
  return (
    <div
      className="overlay overlay--top"
      onMouseDown={(e) => {
        pressedInCard.current = e.target !== e.currentTarget;
      }}
      onClick={(e) => {
        const fromCard = pressedInCard.current;
        pressedInCard.current = false;
        // Clicks in the card have the card's content as their target.
        if (e.target === e.currentTarget && !fromCard) onClose?.();
      }}
    >
      <div
        className={cardClassName ? `overlay-card ${cardClassName}` : "overlay-card"}
        role="dialog"
        aria-modal="true"
        aria-label={label}
      >
        {children}
      </div>
    </div>
  );
}
