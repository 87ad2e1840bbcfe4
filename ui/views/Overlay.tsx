// A modal layer: the dimmed window with one card in its middle, which holds the keyboard focus
// while it shows. A click on the dimmed area closes it; a click anywhere inside the card never
// does.

import { useRef, type ReactNode } from "react";
import { useModalFocus } from "./modalFocus";
import { useOwnClick } from "./pressOrigin";

export interface OverlayProps {
  /** Without it, a click on the dimmed area does nothing. */
  onClose?: () => void;
  /** "top" above everything else; "summary" below the top ones. */
  layer?: "top" | "summary";
  "data-testid"?: string;
  /** Extra class of the card, for its width and height. */
  cardClassName?: string;
  label: string;
  children: ReactNode;
}

export function Overlay({
  onClose,
  layer = "top",
  "data-testid": testId,
  cardClassName,
  label,
  children,
}: OverlayProps) {
  const card = useRef<HTMLDivElement>(null);
  useModalFocus(card, layer);
  // A press in the card released on the dimmed area (a drag out of a toggle, a selection) is
  // the card's, and closes nothing; clicks in the card have the card's content as their target.
  const layerClick = useOwnClick(
    (pressed, layer) => pressed !== layer,
    (e) => {
      if (e.target === e.currentTarget) onClose?.();
    },
  );
  return (
    <div className={`overlay overlay--${layer}`} data-testid={testId} {...layerClick}>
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
