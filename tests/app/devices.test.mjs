// Choosing the microphone in the real program: the selector follows devices as the audio
// daemon adds and removes them, a choice is written to the settings file with the other
// settings, and monitoring then listens to the chosen device only.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  buttonByText,
  envForTest,
  launchWithDriver,
  skipSetup,
  startMonitoring,
  waitFor,
} from "./harness.mjs";

const options = (driver) =>
  driver.execute(`const s = document.querySelector("select");
    return s ? [...s.options].map((o) => ({ value: o.value, text: o.textContent })) : null;`);

const level = async (driver) =>
  Number(
    await driver.execute(`return document.querySelector('[data-testid="live-level"]').textContent`),
  );

test("a second microphone shows the selector at once; choosing it saves it and monitoring hears it", async (t) => {
  const env = await envForTest(t, { display: 46, audio: true });
  const captures = await env.watchCaptures();
  const { driver } = await launchWithDriver(env, 4946, { wizard: true });
  await skipSetup(driver);

  // The main view's selector asks for access once to learn the names, and with one microphone
  // shows nothing. Names are given only once capture has run; whether that short capture
  // reached the audio daemon depends on how far WebKit got before the stop, so the test waits
  // for the names and for every capture to have ended.
  await waitFor("the devices' names, and no capture open", async () => {
    const labels = await driver.executeAsync(`navigator.mediaDevices.enumerateDevices().then(
      (list) => done(list.filter((d) => d.kind === "audioinput").map((d) => d.label)),
      () => done([]));`);
    return (
      labels.length >= 1 &&
      labels.every(Boolean) &&
      captures.closed() >= captures.opened() &&
      (await env.captureStreams()) === 0
    );
  });
  assert.equal(await options(driver), null, "no selector with one microphone");

  const second = await env.addMicrophone("tonvela_mic2");
  const listed = await waitFor("the selector with both microphones", async () => {
    const now = await options(driver);
    return now?.length === 2 && now;
  });
  assert.equal(await env.readConfig(), null, "nothing saved yet");

  // Each microphone in turn: whichever the platform would take by default, the chosen one is
  // saved and is the one monitoring hears. The drop-down shows its first item while the saved
  // choice ("default") is none of them, so a user picks the second item first, as that one is
  // a change.
  const feeds = { tonvela_mic: "tonvela_feed", tonvela_mic2: second.sink };
  const nameOf = (option) => /tonvela_mic2?\b/.exec(option.text)?.[0];
  const names = listed.map(nameOf).sort();
  assert.deepEqual(names, ["tonvela_mic", "tonvela_mic2"], JSON.stringify(listed));
  for (const chosen of [listed[1], listed[0]]) {
    const name = nameOf(chosen);
    assert.notEqual(chosen.value, "default");
    await driver.click(`option[value=${JSON.stringify(chosen.value)}]`);
    const saved = await waitFor(`${name} in the settings file`, async () => {
      const record = await env.readConfig();
      return record?.selected_mic === chosen.value && record;
    });
    assert.deepEqual(
      {
        threshold: saved.threshold,
        selected_mic: saved.selected_mic,
        mini_mode_default: saved.mini_mode_default,
        sound_alerts: saved.sound_alerts,
        mini_position: saved.mini_position,
      },
      {
        threshold: 70,
        selected_mic: chosen.value,
        mini_mode_default: false,
        sound_alerts: false,
        mini_position: "top-right",
      },
    );

    // A tone played into the chosen microphone alone shows as the level.
    const tone = await env.playTone({ frequency: 1000, volume: 0.6, sink: feeds[name] });
    try {
      await startMonitoring(driver);
      const loud = await waitFor(`a level from ${name}`, async () => {
        const now = await level(driver);
        return now >= 15 && now;
      });
      assert.ok(loud >= 15, `level ${loud}`);
      assert.deepEqual(await env.capturedSources(), [name]);
    } finally {
      tone.stop();
    }
    await driver.execute(`${buttonByText("Stop")}.click()`);
    // Stopping a session with counted time opens its summary over the view; Done closes it.
    await driver.execute(`document.querySelector(".summary__done")?.click()`);
    await waitFor("no summary over the view", () =>
      driver.execute(`return document.querySelector(".summary__done") === null`),
    );
    await waitFor("the selector after Stop", async () => (await options(driver))?.length === 2);
  }

  // The saved microphone unplugged: the selector stays and names it unavailable, so that the
  // one left can be chosen; once it is, one microphone is no choice and the selector goes.
  const byName = (name) => listed.find((option) => nameOf(option) === name);
  const [kept, unplugged] = [byName("tonvela_mic"), byName("tonvela_mic2")];
  if ((await env.readConfig())?.selected_mic !== unplugged.value) {
    await driver.click(`option[value=${JSON.stringify(unplugged.value)}]`);
    await waitFor(
      "the second microphone saved",
      async () => (await env.readConfig())?.selected_mic === unplugged.value,
    );
  }
  await second.remove();
  await waitFor("the saved microphone shown as unavailable, then the one left", async () => {
    const now = await options(driver);
    return (
      JSON.stringify(now) ===
      JSON.stringify([{ value: unplugged.value, text: "Unavailable microphone" }, kept])
    );
  });
  await driver.click(`option[value=${JSON.stringify(kept.value)}]`);
  await waitFor(
    "the microphone left saved",
    async () => (await env.readConfig())?.selected_mic === kept.value,
  );
  await waitFor("the selector gone with one microphone left", async () => {
    return (await options(driver)) === null;
  });
  captures.stop();
});
