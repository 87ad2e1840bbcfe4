// The CSV export and the results clipboard through the real binary: files land in the test
// home's download folder with their exact content and never over an existing file, a download
// the page did not make from its own data is refused, and copied text reaches the X clipboard.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdir, readFile, readdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";
import { envForTest, launchWithDriver, waitFor } from "./harness.mjs";

const run = promisify(execFile);

const HISTORY = [
  {
    date: "2026-01-05T14:03:07.123Z",
    score: 82,
    durationSeconds: 65,
    bestStreak: 9,
    threshold: 70,
  },
  {
    date: "2026-01-06T09:00:00.000Z",
    score: 47,
    durationSeconds: 6000,
    bestStreak: 130,
    threshold: 55,
  },
];

async function start(t, options = {}) {
  const env = await envForTest(t, { display: 44, ...options });
  const downloads = join(env.vars.HOME, "Downloads");
  await mkdir(env.vars.XDG_CONFIG_HOME, { recursive: true });
  await writeFile(
    join(env.vars.XDG_CONFIG_HOME, "user-dirs.dirs"),
    'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n',
  );
  await mkdir(downloads, { recursive: true });
  const { driver } = await launchWithDriver(env, 4944);
  return { env, driver, downloads };
}

test("Export writes both files into the download folder, beside an existing file", async (t) => {
  const { driver, downloads } = await start(t);
  const day = await driver.execute("return new Date().toISOString().slice(0, 10)");
  const taken = join(downloads, `tonvela-sessions-${day}.csv`);
  await writeFile(taken, "kept");

  // A download the page did not make from a blob of its own is refused.
  await driver.execute(`
    const a = document.createElement("a");
    a.href = "data:text/csv,evil"; a.download = "evil.csv";
    document.body.appendChild(a); a.click(); a.remove();`);
  await driver.execute(
    `localStorage.setItem("tonvela_session_history", arguments[0]);
     localStorage.setItem("tonvela_sponsor_clicks", arguments[1]);`,
    [JSON.stringify(HISTORY), JSON.stringify({ "nhs-laryngitis": 1, "=cmd|x": 3 })],
  );
  await driver.click(".export-button");

  const expected = {
    [`tonvela-sessions-${day}.csv`]: "kept",
    [`tonvela-sessions-${day} (1).csv`]:
      "Date,Score,Duration,Best Streak,Threshold\n" +
      "2026-01-05T14:03:07.123Z,82,01:05,00:09,70\n" +
      "2026-01-06T09:00:00.000Z,47,100:00,02:10,55",
    [`tonvela-sponsor-clicks-${day}.csv`]: "Sponsor ID,Clicks\n'=cmd|x,3\nnhs-laryngitis,1",
  };
  // Each file is complete once its content reads back whole.
  await waitFor("both exports", async () => {
    for (const [name, content] of Object.entries(expected)) {
      if ((await readFile(join(downloads, name), "utf8").catch(() => "")) !== content) return false;
    }
    return true;
  });
  assert.deepEqual((await readdir(downloads)).sort(), Object.keys(expected).sort());
  for (const [name, content] of Object.entries(expected)) {
    assert.equal(await readFile(join(downloads, name), "utf8"), content, name);
  }
});

test("Copy Results after a session puts the summary's four lines on the X clipboard", async (t) => {
  const { env, driver } = await start(t, { audio: true });
  const button = (label) =>
    `[...document.querySelectorAll("button")].find((b) => b.textContent === ${JSON.stringify(label)})`;
  await driver.execute(`${button("Start")}.click()`);
  await waitFor("the breathing warm-up or monitoring", () =>
    driver.execute(`return Boolean(${button("Stop")} || ${button("Skip")})`),
  );
  await driver.execute(`${button("Skip")}?.click()`);
  // A session with counted time: its timer has reached a second.
  await waitFor("a counted second", () =>
    driver.execute(`return [...document.querySelectorAll("*")].some((e) =>
      e.childElementCount === 0 && /^00:0[1-9]$/.test(e.textContent))`),
  );
  await driver.execute(`${button("Stop")}.click()`);
  const shown = await waitFor("the summary", () =>
    driver.execute(`const s = document.querySelector("[data-testid=summary-score]");
      return s && { score: s.textContent.trim(), duration: document.querySelector(".summary__value").textContent };`),
  );
  await driver.execute(`${button("Copy Results")}.click()`);
  await waitFor("the button telling it copied", () =>
    driver.execute(`return Boolean(${button("Copied!")})`),
  );
  const { stdout } = await run("xclip", ["-o", "-selection", "clipboard"], { env: env.vars });
  const lines = stdout.split("\n");
  assert.equal(lines.length, 4, stdout);
  assert.match(lines[0], new RegExp(`^Tonvela Session — Score: ${shown.score} \\(\\w[^)]*\\)$`));
  assert.match(
    lines[1],
    new RegExp(`^Duration: ${shown.duration} \\| Best Streak: \\d\\d:\\d\\d$`),
  );
  assert.match(lines[2], /^Good Zone: \d+% \| Too Loud: \d+ times$/);
  assert.equal(lines[3], "Threshold: 70");
});
