// Measures the browser build on this machine, the way the README's speed table gives it, at a 390x844 phone
// viewport, pixel ratio 3:
//   - the download: the page's files as the build compressed them (their .gz, as the servers send them),
//     manifest, icons and service worker included;
//   - the time from navigation to the first drawn frame of the title: a first visit (fresh profile: nothing
//     cached), a repeat visit (the same profile: the service worker's cache, and the art cache the first visit
//     kept), and a first visit on a 4G network (9 Mbit/s down, 1.5 Mbit/s up, 170 ms round trip), each the
//     median of RUNS, with the images each first frame took from the art cache;
//   - a save's hand-over to IndexedDB: a tap on Play writes the game in progress, and the page
//     times the transaction that hands them over (median and largest of RUNS taps);
//   - the time of a frame of play with 200 balls in flight, in the real scene and in the stand-in, with WebGL
//     and with SDL's software renderer (bench/web/frames.mjs, which also runs on its own).
//
//   node bench/web/measure.mjs [BUILD_WEB_DIR] [RUNS] [load]      (build-web, 5; load: not the frames)
// Needs make web and scripts/install-web-test-deps.sh first.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { launch, pageFiles, report, serve } from '../../tests/web/browser.mjs';
import { measureFrames } from './frames.mjs';

const dir = process.argv[2] || 'build-web';
const runs = Number(process.argv[3] || 5);
if (!Number.isInteger(runs) || runs < 1 || runs > 100) {
  console.error('measure: RUNS must be a whole number from 1 to 100');
  process.exit(2);
}
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const device = { width: 390, height: 844, scale: 3 };
let total = 0;
for (const f of pageFiles) {
  const raw = fs.readFileSync(path.join(dir, f));
  const gzPath = path.join(dir, f + '.gz');
  const gz = fs.existsSync(gzPath) ? fs.statSync(gzPath).size : zlib.gzipSync(raw, { level: 9 }).length;
  total += gz;
  console.log(`  ${f.padEnd(22)} ${String(raw.length).padStart(9)} bytes, ${String(gz).padStart(8)} gzipped`);
}
console.log(`download, gzipped: ${total} bytes (${(total / 1048576).toFixed(2)} MiB)`);

const game = await serve(dir, pageFiles);
const firstFrame = (page) => page.waitForFunction(() => window.tovrinFirstFrameMs !== undefined, null,
  { timeout: 60000 }).then(() => page.evaluate(() => window.tovrinFirstFrameMs));
const fourG = { offline: false, latency: 170, downloadThroughput: 9e6 / 8, uploadThroughput: 1.5e6 / 8 };
const first = [], repeat = [], slow = [], handOver = [], handedIn = [];
// The images each visit's first frame took from the art cache and rasterised, as the game says in the console.
const art = { first: [], repeat: [], slow: [] };
const artSaid = (page) => new Promise((done) => {
  page.on('console', (m) => {
    const said = /first frame took (\d+) images from the art cache and rasterised (\d+)/.exec(m.text());
    if (said) done(`${said[1]}/${said[2]}`);
  });
});
// Where each visit's time went: the page's own marks and the files' arrival, in ms from the navigation.
const split = { first: [], repeat: [], slow: [] };
const timeline = (page) => page.evaluate(() => {
  const at = {};
  const nav = performance.getEntriesByType('navigation')[0];
  if (nav) at['page arrived'] = nav.responseEnd;
  for (const m of performance.getEntriesByType('mark'))
    if (m.name.startsWith('tovrin-')) at[m.name.slice(7)] = m.startTime;
  for (const r of performance.getEntriesByType('resource')) {
    const name = new URL(r.name).pathname.split('/').pop();
    if (/^tovrin\.(js|wasm|data)$/.test(name)) {
      at[name + ' asked'] = r.startTime;
      at[name + ' arrived'] = r.responseEnd;
    }
  }
  return at;
});
for (let i = 0; i < runs; ++i) {
  for (const network of [null, fourG]) {
    const browser = await launch(device);
    try {
      const page = browser.context.pages()[0] || (await browser.context.newPage());
      const cdp = await browser.context.newCDPSession(page);
      if (network) await cdp.send('Network.emulateNetworkConditions', network);
      let said = artSaid(page);
      await page.goto(game.url, { waitUntil: 'load' });
      (network ? slow : first).push(await firstFrame(page));
      split[network ? 'slow' : 'first'].push(await timeline(page));
      art[network ? 'slow' : 'first'].push(await Promise.race([said, page.waitForTimeout(2000).then(() => '-')]));
      if (network) continue;
      // The repeat visit: the worker has cached the build, and the first visit has kept the art cache after
      // its first frame (a build without one goes on after a few seconds); a new page of the same profile
      // starts from them.
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(() => window.tovrinArtKept > 0, null, { timeout: 5000 }).catch(() => {});
      await page.goto('about:blank');
      said = artSaid(page);
      await page.goto(game.url, { waitUntil: 'load' });
      repeat.push(await firstFrame(page));
      split.repeat.push(await timeline(page));
      art.repeat.push(await Promise.race([said, page.waitForTimeout(2000).then(() => '-')]));
      // A save's hand-over: Play starts a game, which writes the game in progress.
      const r = await waitTitle(page);
      const p = r.buttons.PlayButton;
      const k = Math.min(device.width / r.screen[0], device.height / r.screen[1]);
      const at = { x: (device.width - r.screen[0] * k) / 2 + p[0] * k,
        y: (device.height - r.screen[1] * k) / 2 + (r.screen[1] - p[1]) * k, id: 1 };
      const before = await page.evaluate(() => window.tovrinSaves.synced);
      await page.waitForTimeout(500);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at] });
      await page.waitForTimeout(80);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await page.waitForFunction((n) => window.tovrinSaves.synced > n, before, { timeout: 10000 });
      const saves = await page.evaluate(() => window.tovrinSaves);
      handOver.push(saves.lastMs);
      handedIn.push(saves.issueMs);
    } finally {
      await browser.close();
    }
  }
}
game.close();
const list = (v) => `median ${median(v).toFixed(0)} ms of ${v.length} (${v.map((x) => x.toFixed(0)).join(', ')})`;
console.log(`first drawn frame, first visit: ${list(first)}`);
console.log(`first drawn frame, repeat visit: ${list(repeat)}`);
console.log(`first drawn frame, first visit on 4G: ${list(slow)}`);
console.log(`images of the first frame from the art cache / rasterised: first visit ${art.first.join(', ')}; ` +
  `repeat visit ${art.repeat.join(', ')}; 4G ${art.slow.join(', ')}`);
console.log(`a save's hand-over to IndexedDB, from the page's writes to the browser's commit: median ` +
  `${median(handOver).toFixed(1)} ms, largest ${Math.max(...handOver).toFixed(1)} ms of ${handOver.length}`);
console.log(`  of which the page's own share (the files read and handed to IndexedDB): median ` +
  `${median(handedIn).toFixed(2)} ms, largest ${Math.max(...handedIn).toFixed(2)} ms`);

for (const [visit, list] of Object.entries(split)) {
  const names = [...new Set(list.flatMap((t) => Object.keys(t)))];
  const at = names.map((n) => [n, median(list.map((t) => t[n]).filter((v) => v !== undefined))]);
  at.sort((a, b) => a[1] - b[1]);
  console.log(`  the ${visit} visit's steps (median ms from the navigation): ` +
    at.map(([n, v]) => `${n} ${v.toFixed(0)}`).join(', '));
}
if (process.argv[4] === 'load') process.exit(0);

async function waitTitle(page) {
  for (const end = Date.now() + 20000; Date.now() < end; await page.waitForTimeout(50)) {
    const r = await report(page);
    if (r && r.state.screens.title && r.buttons.PlayButton) return r;
  }
  throw new Error('no title screen');
}

await measureFrames(dir, runs);
