// What the browser test and the browser measurements share: the page served from a build folder on
// 127.0.0.1, and Debian's chromium, headless, network closed, at a phone's viewport with touch.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const types = { html: 'text/html; charset=utf-8', svg: 'image/svg+xml', js: 'text/javascript',
  wasm: 'application/wasm', data: 'application/octet-stream' };

/// Serves `files` (names in `dir`; the first is also "/") on a free port of 127.0.0.1. Nothing else of the
/// machine can be asked for. Returns { url, close }.
export async function serve(dir, files) {
  for (const f of files)
    if (!fs.existsSync(path.join(dir, f))) throw new Error(`${path.join(dir, f)} is missing (run make web)`);
  const server = http.createServer((req, res) => {
    let name = new URL(req.url, 'http://127.0.0.1').pathname.slice(1) || files[0];
    if (!files.includes(name)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[name.split('.').pop()] || 'application/octet-stream',
      'Cache-Control': 'no-store' });
    fs.createReadStream(path.join(dir, name)).pipe(res);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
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

/// Starts chromium with a fresh profile. Returns { context, close } (close also removes the profile).
export async function launch() {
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
      '--disable-component-update', '--disable-sync'],
    viewport: { width: phone.width, height: phone.height },
    deviceScaleFactor: phone.scale,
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

/// The game's page files.
export const pageFiles = ['index.html', 'icon.svg', 'tovrin.js', 'tovrin.wasm', 'tovrin.data'];
