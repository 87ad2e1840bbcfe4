// The program as its Debian package installs it (scripts/test.sh installs the package first and
// names its binary in TONVELA_BIN): it finds its desktop files where the package put them,
// starts with a window and a tray item, and ends with exit code 0 from the tray's Quit.
import { test } from "node:test";
import assert from "node:assert/strict";
import { access, readFile } from "node:fs/promises";
import { BIN, envForTest, pageDrawn } from "../app/harness.mjs";

test("the installed program opens its window and tray item and quits from the tray", async (t) => {
  assert.equal(
    BIN,
    "/usr/bin/tonvela",
    "TONVELA_BIN names the installed program",
  );
  for (const file of [
    "/usr/share/applications/com.merobin.tonvela.desktop",
    "/usr/share/metainfo/com.merobin.tonvela.metainfo.xml",
    "/usr/share/icons/hicolor/256x256/apps/com.merobin.tonvela.png",
    "/usr/share/doc/tonvela/copyright",
  ]) {
    await access(file);
  }

  const env = await envForTest(t, { display: 53 });
  // As the desktop entry starts it: its command, found on the PATH.
  const entry = await readFile(
    "/usr/share/applications/com.merobin.tonvela.desktop",
    "utf8",
  );
  const command = /^Exec=(.*)$/m.exec(entry)[1];
  assert.equal(
    command,
    "tonvela",
    "the entry starts the program by name, with no arguments",
  );
  const app = await env.launch([], {}, { bin: command });
  t.after(() => env.stopProcess(app));
  await pageDrawn(env, app);
  assert.deepEqual(
    (await env.trayMenu()).map((item) => item.label),
    ["Open", "Mini Mode", "Quit"],
  );

  let timer;
  const late = new Promise((resolve) => {
    timer = setTimeout(
      () => resolve({ code: "still running 30 s after Quit" }),
      30000,
    );
  });
  await env.clickTray("Quit");
  const ended = await Promise.race([app.exited, late]);
  clearTimeout(timer);
  assert.deepEqual(ended, { code: 0, signal: null });
});
