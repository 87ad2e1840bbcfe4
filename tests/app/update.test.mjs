// The updater and relaunch through the real binary, against a loopback https server whose
// certificate authority this test makes with openssl, and packages signed at test time with
// Debian's minisign. The program runs from a copy of the test build in a private folder, so an
// install replaces that copy. Every bad answer leaves the copy exactly as it was; a good one
// replaces it with a stand-in executable, and the relaunch runs the stand-in.
// Needs the test build's update settings (scripts/test.sh): endpoint on 127.0.0.1 over https,
// the key of tests/fixtures/update-signing and a trust file for the test's authority.
import { test } from "node:test";
import assert from "node:assert/strict";
import https from "node:https";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { createHash } from "node:crypto";
import {
  chmod,
  copyFile,
  mkdir,
  readFile,
  readdir,
  rename,
  stat,
  writeFile,
} from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { BIN, envForTest, launchWithDriver, skipSetup, waitFor } from "./harness.mjs";

const run = promisify(execFile);
const here = dirname(fileURLToPath(import.meta.url));
const ROOT = join(here, "..", "..");
const SIGNING_KEY = join(ROOT, "tests", "fixtures", "update-signing", "test.key");
const RUNNING = (await readFile(join(ROOT, "VERSION"), "utf8")).trim();
const NEWER = `${Number(RUNNING.split(".")[0]) + 1}.0.0`;
const PLATFORM = `linux-${{ x64: "x86_64", arm64: "aarch64", ia32: "x86", arm: "arm" }[process.arch]}`;

async function buildSettings() {
  const cache = await readFile(join(dirname(BIN), "..", "CMakeCache.txt"), "utf8");
  const setting = (name) => new RegExp(`^${name}:[A-Z]+=(.*)$`, "m").exec(cache)?.[1] ?? "";
  const endpoint = setting("TONVELA_UPDATE_ENDPOINT");
  const port = /^https:\/\/127\.0\.0\.1:(\d+)\//.exec(endpoint)?.[1];
  const trustFile = setting("TONVELA_UPDATE_TRUST_FILE");
  assert.ok(port && trustFile, `build with the test update settings, not "${endpoint}"`);
  return { port: Number(port), trustFile };
}

// A certificate authority and a server certificate for 127.0.0.1 signed by it.
async function makeCertificates(dir, trustFile) {
  const openssl = (...args) => run("openssl", args, { cwd: dir });
  const ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  await openssl(
    "req",
    "-x509",
    ...ec,
    "-keyout",
    "ca.key",
    "-out",
    "ca.pem",
    "-days",
    "2",
    "-subj",
    "/CN=Tonvela update test authority",
    "-addext",
    "basicConstraints=critical,CA:TRUE",
    "-addext",
    "keyUsage=critical,keyCertSign",
  );
  await openssl(
    "req",
    ...ec,
    "-keyout",
    "server.key",
    "-out",
    "server.csr",
    "-subj",
    "/CN=127.0.0.1",
  );
  await writeFile(
    join(dir, "server.ext"),
    "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n",
  );
  await openssl(
    "x509",
    "-req",
    "-in",
    "server.csr",
    "-CA",
    "ca.pem",
    "-CAkey",
    "ca.key",
    "-CAcreateserial",
    "-days",
    "2",
    "-extfile",
    "server.ext",
    "-out",
    "server.pem",
  );
  await writeFile(trustFile, await readFile(join(dir, "ca.pem")));
  return {
    key: await readFile(join(dir, "server.key")),
    cert: await readFile(join(dir, "server.pem")),
  };
}

// The package's signature as the update answer carries it: base64 of the minisign file, its
// trusted comment naming the release's version as a release is signed.
const ARCH = PLATFORM.slice("linux-".length);
async function sign(file, secretKey, version) {
  const args = ["-S", "-s", secretKey, "-m", file, "-x", `${file}.minisig`];
  await run("minisign", [...args, "-t", `file:tonvela_${version}_${ARCH}`]);
  return (await readFile(`${file}.minisig`)).toString("base64");
}

const sha256 = async (file) =>
  createHash("sha256")
    .update(await readFile(file))
    .digest("hex");

test("updates: every bad answer leaves the program as it is; a good one installs and relaunches", async (t) => {
  const { port, trustFile } = await buildSettings();
  const env = await envForTest(t, { display: 52 });
  const work = join(env.dir, "update");
  await mkdir(work);
  const tls = await makeCertificates(work, trustFile);

  // The program's own folder, holding a copy of the test build.
  const folder = join(env.dir, "app");
  await mkdir(folder);
  const installed = join(folder, "tonvela");
  await copyFile(BIN, installed);
  // Not the mode a new file would get: the installed one keeps it.
  await chmod(installed, 0o750);
  const original = await sha256(installed);

  // The new version: a stand-in executable that records how it was started.
  const marker = join(env.dir, "started.txt");
  const standIn = join(work, "tonvela-new");
  await writeFile(standIn, `#!/bin/sh\nprintf '%s\\n' "$$" "$0" "$@" > '${marker}'\n`);
  const signature = await sign(standIn, SIGNING_KEY, NEWER);
  const tampered = join(work, "tonvela-tampered");
  await writeFile(tampered, (await readFile(standIn, "utf8")).replace("printf", "echo  "));
  await run("minisign", ["-G", "-W", "-p", join(work, "other.pub"), "-s", join(work, "other.key")]);
  const otherKeyCopy = join(work, "tonvela-other");
  await copyFile(standIn, otherKeyCopy);
  const otherSignature = await sign(otherKeyCopy, join(work, "other.key"), NEWER);
  // Signed, but nothing this machine could start: an error page signed by mistake.
  const notProgram = join(work, "tonvela-page");
  await writeFile(notProgram, "<html><body>Not Found</body></html>\n");
  const notProgramSignature = await sign(notProgram, SIGNING_KEY, NEWER);
  // A release signed for an older version, served under an answer that names a newer one.
  const older = join(work, "tonvela-older");
  await writeFile(older, (await readFile(standIn, "utf8")).replace("printf", "printf "));
  const olderSignature = await sign(older, SIGNING_KEY, "1.0.0");

  const base = `https://127.0.0.1:${port}`;
  const answer = (version, entry, extra = {}) => ({
    version,
    notes: "Test release",
    pub_date: "2024-05-01T12:30:00Z",
    platforms: { [PLATFORM]: entry },
    ...extra,
  });
  const good = { url: `${base}/redirect/good`, signature };
  // Each route answers one way; `release` is what the endpoint answers now.
  let release = { status: 204 };
  const requests = [];
  const hanging = new Set();
  const routes = {
    "/good": { status: 200, body: await readFile(standIn) },
    "/redirect/good": { status: 302, headers: { location: "/good" } },
    "/tampered": { status: 200, body: await readFile(tampered) },
    "/other-key": { status: 200, body: await readFile(otherKeyCopy) },
    "/not-a-program": { status: 200, body: await readFile(notProgram) },
    "/older": { status: 200, body: await readFile(older) },
    // A byte now and then, each well within the stall limit, and never the end.
    "/trickle": { trickle: true },
    "/to-http": {
      status: 302,
      headers: { location: `http://127.0.0.1:${port}/good` },
    },
  };
  const server = https.createServer(tls, (req, res) => {
    requests.push(req.url);
    const route = req.url.startsWith("/api/releases/") ? release : routes[req.url];
    if (!route) {
      res.writeHead(404).end();
    } else if (route.hang) {
      hanging.add(res);
    } else if (route.trickle) {
      hanging.add(res);
      res.writeHead(200, { "content-type": "application/octet-stream" });
      const drip = setInterval(() => res.write("#"), 500);
      res.on("close", () => clearInterval(drip));
    } else {
      res.writeHead(route.status, route.headers ?? { "content-type": "application/json" });
      res.end(route.body ?? "");
    }
  });
  const listen = () => new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  await listen();
  t.after(() => {
    for (const res of hanging) res.destroy();
    server.closeAllConnections();
    server.close();
  });

  // The download's deadline, shortened so that waiting for it takes seconds, not minutes; the
  // good package arrives well within it.
  const DEADLINE_MS = 4000;
  env.vars.TONVELA_TEST_PACKAGE_DEADLINE_MS = String(DEADLINE_MS);
  const { driver, program } = await launchWithDriver(env, 4952, {
    bin: installed,
  });
  const check = () => driver.invoke("updater.check");
  const install = () => driver.invoke("updater.download_and_install");
  const untouched = async (name) => {
    assert.equal(await sha256(installed), original, `${name}: the program's file`);
    assert.deepEqual(await readdir(folder), ["tonvela"], `${name}: nothing else in its folder`);
  };

  // The endpoint is asked with this build's target, architecture and version.
  // (The page's own check at start-up asks the same address.)
  const before = requests.length;
  assert.deepEqual(await check(), { ok: true, value: null }, "no content");
  assert.ok(requests.length > before, "the check asked the server");
  assert.deepEqual(
    new Set(requests),
    new Set([`/api/releases/linux/${PLATFORM.slice(6)}/${RUNNING}`]),
  );

  const json = (body) => ({ status: 200, body: JSON.stringify(body) });
  const cases = [
    { name: "empty answer", release: { status: 200, body: "" }, check: null },
    { name: "same version", release: json(answer(RUNNING, good)), check: null },
    {
      name: "older version",
      release: json(answer("1.0.0", good)),
      check: null,
    },
    {
      name: "bad JSON",
      release: { status: 200, body: '{"version": "9.0.0",' },
      check: /not JSON/,
    },
    {
      name: "no entry for this platform",
      release: json(answer(NEWER, good, { platforms: { "windows-x86_64": good } })),
      check: new RegExp(`no entry for ${PLATFORM}`),
    },
    {
      name: "unsigned",
      release: json(answer(NEWER, { url: good.url })),
      check: /no package signature/,
    },
    {
      name: "unreadable date",
      release: json(answer(NEWER, good, { pub_date: "soon" })),
      check: /pub_date/,
    },
    { name: "server error", release: { status: 500 }, check: /status 500/ },
    {
      name: "answer over the size cap",
      release: json(answer(NEWER, good, { notes: "x".repeat(1024 * 1024) })),
      check: /larger than 1048576 bytes/,
    },
    { name: "server down", down: true, check: /Connection refused/ },
    {
      name: "time-out",
      release: { hang: true },
      check: /did not answer within 10000 ms/,
    },
    {
      name: "tampered package",
      release: json(answer(NEWER, { url: `${base}/tampered`, signature })),
      install: /does not match its signature/,
    },
    {
      name: "signed with another key",
      release: json(answer(NEWER, { url: `${base}/other-key`, signature: otherSignature })),
      install: /signed by another key/,
    },
    {
      name: "signed but not a program",
      release: json(
        answer(NEWER, {
          url: `${base}/not-a-program`,
          signature: notProgramSignature,
        }),
      ),
      install: /refused: it is neither a script nor an ELF executable/,
    },
    {
      name: "older release under a newer answer",
      release: json(answer(NEWER, { url: `${base}/older`, signature: olderSignature })),
      install: new RegExp(`refused: the package was not signed as version ${NEWER}`),
    },
    {
      name: "package that never ends arriving",
      release: json(answer(NEWER, { url: `${base}/trickle`, signature })),
      install: new RegExp(`did not arrive within ${DEADLINE_MS} ms`),
    },
    {
      name: "redirect away from https",
      release: json(answer(NEWER, { url: `${base}/to-http`, signature })),
      install: /away from https/,
    },
    {
      name: "package not found",
      release: json(answer(NEWER, { url: `${base}/missing`, signature })),
      install: /status 404/,
    },
  ];
  for (const c of cases) {
    release = c.release;
    if (c.down) {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    }
    const checked = await check();
    if (c.check === null) {
      assert.deepEqual(checked, { ok: true, value: null }, c.name);
    } else if (c.check) {
      assert.equal(checked.ok, false, c.name);
      assert.match(checked.error, c.check, c.name);
    } else {
      assert.equal(checked.ok, true, `${c.name}: ${checked.error}`);
      assert.equal(checked.value.version, NEWER, c.name);
    }
    // Only an update the check found can be installed, and only a good one is.
    const installing = await install();
    assert.equal(installing.ok, false, c.name);
    assert.match(installing.error, c.install ?? /no update to install/, c.name);
    await untouched(c.name);
    if (c.down) await listen();
  }

  release = json(answer(NEWER, good));
  const found = await check();
  assert.deepEqual(found, {
    ok: true,
    value: {
      available: true,
      currentVersion: RUNNING,
      version: NEWER,
      date: "2024-05-01T12:30:00Z",
      body: "Test release",
      rawJson: answer(NEWER, good),
    },
  });
  const startedWith = (await readFile(`/proc/${program}/cmdline`, "utf8")).split("\0").slice(1, -1);

  // The user's way from here: the page's own check when it loads shows the banner, and its
  // Update button installs the package and restarts the program. A relaunch that works never
  // answers, and WebDriver may lose the click's own answer with the program: the new file's
  // record below is what tells.
  await driver.execute(`window.__stale = true; location.reload();`);
  await waitFor("the page again", () =>
    driver.execute(`return !window.__stale && document.readyState === "complete"`),
  );
  await skipSetup(driver);
  const updateButton = `document.querySelector(".update-banner__install")`;
  await waitFor("the update banner", () => driver.execute(`return Boolean(${updateButton})`));
  await driver.execute(`${updateButton}.click()`).catch(() => {});
  const started = await waitFor("the new version started", async () =>
    (await readFile(marker, "utf8").catch(() => "")).endsWith("\n")
      ? readFile(marker, "utf8")
      : null,
  );
  // The same process, now the new file, with the arguments the program was started with.
  assert.deepEqual(started.split("\n").slice(0, -1), [String(program), installed, ...startedWith]);
  assert.deepEqual(await readFile(installed), await readFile(standIn));
  assert.equal((await stat(installed)).mode & 0o777, 0o750);
  assert.deepEqual(await readdir(folder), ["tonvela"]);
});

test("relaunch: the program ends cleanly and its file starts again with the same arguments", async (t) => {
  const env = await envForTest(t, { display: 52 });
  const folder = join(env.dir, "app");
  await mkdir(folder);
  const file = join(folder, "tonvela");
  await copyFile(BIN, file);
  await chmod(file, 0o755);
  const { driver, window: win, program } = await launchWithDriver(env, 4952, { bin: file });
  const cmdline = await readFile(`/proc/${program}/cmdline`, "utf8");

  // A file that cannot be started again is refused, and the program goes on.
  await chmod(file, 0o644);
  const refused = await driver.invoke("process.relaunch");
  assert.equal(refused.ok, false);
  assert.match(refused.error, /cannot start .*tonvela again: Permission denied/);
  assert.equal((await driver.invoke("get_config")).ok, true);
  await chmod(file, 0o755);

  // A file that is no program is refused before anything is given up.
  const notProgram = join(env.dir, "not-a-program");
  await writeFile(notProgram, "not a program\n", { mode: 0o755 });
  await rename(notProgram, file);
  const refusedNotProgram = await driver.invoke("process.relaunch");
  assert.equal(refusedNotProgram.ok, false);
  assert.match(refusedNotProgram.error, /cannot start .*tonvela again: it is neither a script/);
  assert.equal((await driver.invoke("get_config")).ok, true);
  assert.equal(await env.instanceRunning(), true);
  await copyFile(BIN, notProgram);
  await chmod(notProgram, 0o755);
  await rename(notProgram, file);

  const helpers = (await readFile(`/proc/${program}/task/${program}/children`, "utf8"))
    .trim()
    .split(/\s+/);
  assert.ok(helpers.length > 0, "the web view's helper processes");
  const registered = env.trayRegistrations();
  const windows = await env.watchWindows();
  t.after(() => windows.stop());
  await driver
    .execute(
      `window.webkit.messageHandlers.host.postMessage({ cmd: "process.relaunch", args: {} });`,
    )
    .catch(() => {});
  // The same process runs the program anew: its window goes and a new one comes (the X server
  // may give it the old one's number), its tray icon registers again and it holds the
  // application's bus name again, which a start that still found the old run holding it would
  // have handed over to that instead.
  await waitFor("the old window gone and a new one shown", () => {
    const events = windows.events().map((e) => e.event);
    const gone = events.indexOf("unmap");
    return gone >= 0 && events.indexOf("map", gone) > gone;
  });
  await env.waitForTrayShown(registered);
  assert.equal(await env.instanceRunning(), true);
  assert.ok((await env.findWindow(program))?.mapped);
  assert.equal(await readFile(`/proc/${program}/cmdline`, "utf8"), cmdline);
  // The earlier run's web helpers end and are waited for: none stays behind as a zombie.
  await waitFor("the earlier run's helpers ended and reaped", async () => {
    for (const child of helpers) {
      if (await readFile(`/proc/${child}/stat`, "utf8").catch(() => null)) return false;
    }
    return true;
  });
});
