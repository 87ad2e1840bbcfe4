// The reference page of the measuring script: the least a monitoring page can do in this web
// view. It opens the microphone into the same analyser and drives the same frame loop as
// monitoring (display frames while shown, the worker's pace while hidden), computes the level,
// and redraws one plain figure at the views' pace. What it costs is the floor under the
// program's own figures: the audio, the frame loop and one repaint per redraw, with no store,
// no React, no text and no styling.
//
// Keys choose what is redrawn: 0 nothing, 1 a strip the size of the mini bar's level fill,
// 2 a flat picture the size of what one redraw of the main view repaints.

import { browserCaptureDeps, openCapture } from "../../engine/capture";
import { browserFrameDeps, FrameDriver } from "../../engine/frameDriver";
import { displayLevel, levelFromSpectrum } from "../../engine/loudness";
import { VIEW_FRAME_MS } from "../../views/useMonitor";

type Figure = "none" | "strip" | "area";
const FIGURE_KEYS: Record<string, Figure> = { "0": "none", "1": "strip", "2": "area" };

// The mini bar's strip between its buttons and its texts, 44 px high.
const STRIP = { width: 170, height: 42 };
// The main view's redraws repaint the bounds of gauge, bars and trace: 146,000 to 191,000 px
// (counted in the host). The lower end makes the floor.
const AREA = { width: 390, height: 380 };

document.body.style.cssText = "margin: 0; background: #080c14";

const strip = document.createElement("div");
strip.style.cssText =
  `position: absolute; left: 40px; top: 20px; width: ${STRIP.width}px; ` +
  `height: ${STRIP.height}px; background: #0f1420; overflow: hidden`;
const fill = document.createElement("div");
fill.style.cssText =
  "position: absolute; left: 0; top: 0; bottom: 0; width: 0; background: #76ff03";
strip.append(fill);

const area = document.createElement("canvas");
area.width = AREA.width;
area.height = AREA.height;
area.style.cssText = `position: absolute; left: 15px; top: 80px`;
const paint = area.getContext("2d")!;

document.body.append(strip, area);

let figure: Figure = "none";
let drawnAt = -Infinity;
let drawn = -1;

function draw(level: number): void {
  const now = performance.now();
  // The views' pace, with the same slack for a display frame that ends a period a little early.
  if (now - drawnAt < VIEW_FRAME_MS - 4) return;
  const shown = Math.round(displayLevel(level) * 10) / 10;
  if (shown === drawn) return;
  drawnAt = now;
  drawn = shown;
  if (figure === "strip") fill.style.width = `${shown}%`;
  if (figure === "area") {
    paint.fillStyle = `rgb(${Math.round(shown * 2.55)}, 80, 40)`;
    paint.fillRect(0, 0, AREA.width, AREA.height);
  }
}

document.addEventListener("keydown", (e) => {
  const next = FIGURE_KEYS[e.key];
  if (next) figure = next;
});

async function monitor(): Promise<void> {
  const capture = await openCapture(browserCaptureDeps(), "default");
  const spectrum = new Uint8Array(capture.analyser.frequencyBinCount);
  const rate = capture.context.sampleRate;
  new FrameDriver(browserFrameDeps(), () => {
    capture.analyser.getByteFrequencyData(spectrum);
    const level = levelFromSpectrum(spectrum, rate);
    // Like the views, nothing is drawn for a page nobody sees.
    if (figure !== "none" && !document.hidden) draw(level);
  }).start();
}

void monitor();
