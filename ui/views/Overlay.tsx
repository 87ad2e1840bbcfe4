// A modal layer above everything else: the dimmed window with one card in its middle. A click
// on the dimmed area closes it; a click anywhere inside the card never does.

import type { ReactNode } from "react";

export interface OverlayProps {
  onClose?: () => void;
  /** Extra class of the card, for its width and height. */
  cardClassName?: string;
  label: string;
  children: ReactNode;
}

export function Overlay({ onClose, cardClassName, label, children }: OverlayProps) {
  return (
    <div
      className="overlay overlay--top"
      // Only a click that both began and ended on the dimmed area itself reaches here with the
      // layer as its target; clicks in the card have the card's content as target.
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose?.();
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
