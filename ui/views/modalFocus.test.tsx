import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { Overlay } from "./Overlay";

afterEach(cleanup);

const tab = (shiftKey = false) =>
  fireEvent.keyDown(document.activeElement!, { key: "Tab", shiftKey });
const focused = () => document.activeElement?.textContent;

/** A control behind, which opens a panel of two buttons; a third button there opens a second. */
function Page() {
  const [open, setOpen] = useState(0);
  return (
    <>
      <button onClick={() => setOpen(1)}>Behind</button>
      {open >= 1 && (
        <Overlay label="panel" onClose={() => setOpen(0)}>
          <button>First</button>
          <button onClick={() => setOpen(2)}>More</button>
          <button onClick={() => setOpen(0)}>Close</button>
        </Overlay>
      )}
      {open >= 2 && (
        <Overlay label="more" onClose={() => setOpen(1)}>
          <button onClick={() => setOpen(1)}>Back</button>
        </Overlay>
      )}
    </>
  );
}

describe("focus in a modal card", () => {
  it("moves into the card, goes round its controls, and returns to the opener when it closes", () => {
    render(<Page />);
    screen.getByText("Behind").focus();
    fireEvent.click(screen.getByText("Behind"));
    expect(document.activeElement).toBe(screen.getByRole("dialog"));
    tab();
    expect(focused()).toBe("First");
    tab(true);
    expect(focused()).toBe("Close");
    tab();
    expect(focused()).toBe("First");
    // Focus that got behind the card some other way is brought back at the next Tab.
    screen.getByText("Behind").focus();
    tab(true);
    expect(focused()).toBe("Close");
    fireEvent.click(screen.getByText("Close"));
    expect(focused()).toBe("Behind");
  });

  it("keeps it in the top card only, and back in the lower one when the top one closes", () => {
    render(<Page />);
    fireEvent.click(screen.getByText("Behind"));
    screen.getByText("More").focus();
    fireEvent.click(screen.getByText("More"));
    tab();
    expect(focused()).toBe("Back");
    tab();
    expect(focused()).toBe("Back");
    fireEvent.click(screen.getByText("Back"));
    expect(focused()).toBe("More");
    screen.getByText("First").focus();
    tab(true);
    expect(focused()).toBe("Close");
  });
});
