// Quit while the session bus takes nothing more from the program, as when its daemon hangs, is
// stopped or falls behind: the program's own end waits until what it still has to send is
// taken, but the microphone must not wait with it.
import { test } from "node:test";
import { readFileSync } from "node:fs";
import { envForTest, launchWithDriver, startMonitoring, waitFor } from "./harness.mjs";

// A process that has exited counts as ended even before its parent has reaped it.
const alive = (pid) => {
  try {
    return !readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].startsWith("Z");
  } catch {
    return false;
  }
};

test("Quit with the bus no longer reading ends the capture at once; the program ends once the bus reads again", async (t) => {
  const env = await envForTest(t, { display: 54, audio: true });
  const relay = await env.busRelay();
  await env.startDriver(4954, { DBUS_SESSION_BUS_ADDRESS: relay.address });
  const { driver, program } = await launchWithDriver(env, 4954);
  await startMonitoring(driver);
  await waitFor("the capture open", async () => (await env.captureStreams()) === 1);

  // Answers to many requests (far more than the socket to the bus holds) are still to be sent
  // when Quit comes.
  const clickQuit = await env.trayClickAfterRequests("Quit", 500);
  relay.hold();
  try {
    await clickQuit();
    // The bound is the assertion: generous for a loaded machine, while a program whose capture
    // waits for the bus holds it for as long as the bus stands still.
    await waitFor(
      "the capture ended with the bus still held",
      async () => (await env.captureStreams()) === 0,
      { timeout: 20000 },
    );
  } finally {
    // Also after a failure: the driver's end waits for the program's.
    relay.release();
  }
  await waitFor("the program ended once the bus reads again", () => !alive(program));
});
