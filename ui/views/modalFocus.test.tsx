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

  it("leaves a card that shows beneath a higher one waiting, and gives it the focus on its turn", () => {
    function Layers() {
      const [panel, setPanel] = useState(false);
      const [summary, setSummary] = useState(false);
      return (
        <>
          <button onClick={() => setPanel(true)}>Opener</button>
          <button onClick={() => setSummary(true)}>Stop</button>
          {summary && (
            <Overlay label="summary" layer="summary">
              <button onClick={() => setSummary(false)}>Done</button>
              <input aria-label="limit" />
            </Overlay>
          )}
          {panel && (
            <Overlay label="panel" onClose={() => setPanel(false)}>
              <button onClick={() => setPanel(false)}>Close</button>
            </Overlay>
          )}
        </>
      );
    }
    render(<Layers />);
    screen.getByText("Opener").focus();
    fireEvent.click(screen.getByText("Opener"));
    tab();
    expect(focused()).toBe("Close");
    // A stop from elsewhere (a global shortcut) while the panel is open.
    fireEvent.click(screen.getByText("Stop"));
    expect(focused()).toBe("Close");
    tab();
    expect(focused()).toBe("Close");
    tab(true);
    expect(focused()).toBe("Close");
    fireEvent.click(screen.getByText("Close"));
    expect(document.activeElement).toBe(screen.getByRole("dialog", { name: "summary" }));
    tab();
    expect(focused()).toBe("Done");
    fireEvent.click(screen.getByText("Done"));
    expect(focused()).toBe("Opener");
  });
});
