// A modal layer above everything else: the dimmed window with one card in its middle. A click
// on the dimmed area closes it; a click anywhere inside the card never does.

import { useRef, type ReactNode } from "react";
import { useModalFocus } from "./modalFocus";
import { useOwnClick } from "./pressOrigin";

export interface OverlayProps {
  onClose?: () => void;
  /** Extra class of the card, for its width and height. */
  cardClassName?: string;
  label: string;
  children: ReactNode;
}

export function Overlay({ onClose, cardClassName, label, children }: OverlayProps) {
  const card = useRef<HTMLDivElement>(null);
  useModalFocus(card);
  // A press in the card released on the dimmed area (a drag out of a toggle, a selection) is
  // the card's, and closes nothing; clicks in the card have the card's content as their target.
  const layerClick = useOwnClick(
    (pressed, layer) => pressed !== layer,
    (e) => {
      if (e.target === e.currentTarget) onClose?.();
    },
  );
  return (
    <div className="overlay overlay--top" {...layerClick}>
      <div
        ref={card}
        tabIndex={-1}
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
