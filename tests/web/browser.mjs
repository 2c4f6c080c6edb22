// What the browser test and the browser measurements share: the page served from a build folder on
// 127.0.0.1, and Debian's chromium, headless, network closed, at a phone's viewport with touch.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const types = { html: 'text/html; charset=utf-8', svg: 'image/svg+xml', js: 'text/javascript',
  wasm: 'application/wasm', data: 'application/octet-stream', png: 'image/png',
  webmanifest: 'application/manifest+json' };

/// Serves `files` (names in `dir`; the first is also "/") on a free port of 127.0.0.1, each as its .gz when
/// the build made one and the browser takes gzip. Nothing else of the machine can be asked for. `offline()`
/// makes every later request fail, as with the network gone; `use(other)` serves another folder's files from
/// then on (a new build put in place). Returns { url, close, offline, use, requests }.
export async function serve(dir, files) {
  let down = false;
  const requests = [];
  for (const f of files)
    if (!fs.existsSync(path.join(dir, f))) throw new Error(`${path.join(dir, f)} is missing (run make web)`);
  const server = http.createServer((req, res) => {
    if (down) {
      req.socket.destroy();
      return;
    }
    let name = new URL(req.url, 'http://127.0.0.1').pathname.slice(1) || files[0];
    requests.push(name);
    if (!files.includes(name)) {
      res.writeHead(404).end();
      return;
    }
    const gz = path.join(dir, name + '.gz');
    const zipped = /gzip/.test(req.headers['accept-encoding'] || '') && fs.existsSync(gz);
    res.writeHead(200, { 'Content-Type': types[name.split('.').pop()] || 'application/octet-stream',
      'Cache-Control': 'no-store', ...(zipped ? { 'Content-Encoding': 'gzip' } : {}) });
    fs.createReadStream(zipped ? gz : path.join(dir, name)).pipe(res);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close(),
    offline: () => { down = true; }, use: (other) => { dir = other; }, requests };
}

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir || '.', name);
    try {
      fs.accessSync(p, fs.constants.X_OK);
      return p;
    } catch {}
  }
  return null;
}

/// The viewport of the phone the page is tried on, in CSS pixels, and its pixel ratio.
export const phone = { width: 390, height: 844, scale: 2 };

/// Starts chromium with a fresh profile, at `device` (the phone above unless given) with chromium's `args`
/// added. Returns { context, close } (close also removes the profile).
export async function launch(device = phone, extraArgs = []) {
  const executablePath = onPath('chromium');
  if (!executablePath) throw new Error("'chromium' is not on PATH (run scripts/install-web-deps.sh)");
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovrin-chromium-'));
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath,
    headless: true,
    // The sandbox needs an unprivileged user: playwright adds --no-sandbox when it is off.
    chromiumSandbox: !asRoot,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...extraArgs],
    viewport: { width: device.width, height: device.height },
    deviceScaleFactor: device.scale,
    // Playwright lets sound start without a gesture unless a test asks for a phone's own policy.
    ignoreDefaultArgs: extraArgs.some((a) => a.startsWith('--autoplay-policy=')) ?
      ['--autoplay-policy=no-user-gesture-required'] : [],
    isMobile: true,
    hasTouch: true,
  });
  return {
    context,
    close: async () => {
      await context.close();
      fs.rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

/// Starts chromium as `launch` does, runs `body(browser)` and closes the browser whatever happened; returns
/// what `body` returned.
export async function withBrowser(body, device = phone, extraArgs = []) {
  const browser = await launch(device, extraArgs);
  try {
    return await body(browser);
  } finally {
    await browser.close();
  }
}

/// A browser test's whole run: serves the page files of `buildDir`, starts chromium as `launch` does (with
/// `device` and `args` when given) and runs `body({ server, browser, page })` (page: the browser's first tab).
/// Anything that throws, the start included, is printed as "FAIL: ..."; then `after(error)` runs (error:
/// null after a pass), the browser and the server are closed, and the process exits: 0 after a pass, 1 after
/// a failure.
export async function runTest(buildDir, body, { device = phone, args = [], after } = {}) {
  let server, browser, error = null;
  try {
    server = await serve(buildDir, pageFiles);
    browser = await launch(device, args);
    const page = browser.context.pages()[0] || (await browser.context.newPage());
    await body({ server, browser, page });
  } catch (e) {
    error = e || new Error('failed');
    console.error(`FAIL: ${(e && e.message) || e}`);
  } finally {
    if (after) await after(error);
    if (browser) await browser.close();
    if (server) server.close();
  }
  process.exit(error ? 1 : 0);
}

/// The game's page files.
export const pageFiles = ['index.html', 'icon.svg', 'tovrin.js', 'tovrin.wasm', 'tovrin.data', 'sw.js',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];

/// How the game stands, as the page reports it (null before the game runs). A page.evaluate: it counts as a
/// user gesture.
export async function report(page) {
  const text = await page.evaluate(() => {
    const M = window.Module;
    return M && M._tovrin_report ? M.UTF8ToString(M._tovrin_report()) : '';
  });
  return text ? JSON.parse(text) : null;
}

/// Polls the report until `test` holds, for at most `seconds`; on a timeout a screenshot goes to `shot`.
export async function waitFor(page, what, test, seconds, shot) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const r = await report(page).catch(() => null);
    if (r && test(r)) return r;
    if (Date.now() > end) {
      await page.screenshot({ path: shot }).catch(() => {});
      throw new Error(`timed out after ${seconds} s waiting for ${what}` +
        (r ? `; the game: ${JSON.stringify(r.state.screens)}, turn ${r.state.turn}` : ''));
    }
    await page.waitForTimeout(50);
  }
}
