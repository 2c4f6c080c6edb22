// The browser build in Debian's chromium, headless, at a phone's viewport with touch:
//   without WebAssembly (or its SIMD) the page says so -> the page loads without a console error and shows its
//   title, with no Exit button -> a tap on Play starts a game and the sound runs -> a touch drag from the field
//   fires and the balls are seen in flight in a screenshot -> the back gesture pauses -> the game is played to its end
//   -> the best score is in IndexedDB before the page is ever hidden -> home; back on the title stays, a
//   second back leaves the page -> coming back, and after a reload, the best score and the coins are still
//   there -> turned to landscape, the canvas follows.
//
//   node browser_test.mjs BUILD_WEB_DIR [OUT_DIR]
//
// The page is served from BUILD_WEB_DIR on 127.0.0.1 (a free port). Screenshots and the page's console go to
// OUT_DIR (default ./web-browser). Prints the time from navigation to the first drawn frame.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { phone, report, runTest, waitFor as waitForReport } from './browser.mjs';

const buildDir = process.argv[2];
const outDir = path.resolve(process.argv[3] || 'web-browser');
if (!buildDir) {
  console.error('usage: node browser_test.mjs BUILD_WEB_DIR [OUT_DIR]');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const consoleLog = [];

// --- the page on 127.0.0.1, in Debian's chromium ---------------------------------------------------------
let url, context;
const scale = phone.scale;
await runTest(buildDir, async ({ server, browser }) => {
  url = server.url;
  context = browser.context;
  await run();
}, {
  after: (e) => {
    if (e) consoleLog.push(String(e.stack || e));
    fs.writeFileSync(path.join(outDir, 'console.log'), consoleLog.join('\n') + '\n');
    if (e) console.error('      screenshots and the page console: ' + outDir);
  },
});

// --- helpers --------------------------------------------------------------------------------------------
function check(ok, why) {
  if (!ok) throw new Error(why);
}

function waitFor(page, what, test, seconds) {
  return waitForReport(page, what, test, seconds, path.join(outDir, 'timeout.png'));
}

// A point of the game's screen (pixels, origin at the bottom left) on the page: the canvas fills the viewport
// and the game's screen sits letterboxed in it.
function toPage(r, p) {
  const [w, h] = r.screen;
  const vw = phone.width, vh = phone.height;
  const k = Math.min(vw / w, vh / h);
  const x0 = (vw - w * k) / 2, y0 = (vh - h * k) / 2;
  return { x: x0 + p[0] * k, y: y0 + (h - p[1]) * k };
}

async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: 1, radiusX: 2, radiusY: 2, force: 1 })),
  });
}

async function tap(page, cdp, p) {
  await touch(cdp, 'touchStart', [p]);
  await page.waitForTimeout(80);
  await touch(cdp, 'touchEnd', []);
}

// A touch drag along the aim at `degrees` from straight up, from above the launcher, that stays on the field
// (off the screen's edges and below the HUD).
async function drag(page, cdp, r, degrees) {
  const [w, h] = r.screen;
  // Towards the middle of the field, wherever the launcher stands.
  if ((r.launcher[0] > w / 2) === (degrees > 0)) degrees = -degrees;
  const a = (degrees * Math.PI) / 180;
  const at = (t) => [r.launcher[0] + Math.sin(a) * t, r.launcher[1] + Math.cos(a) * t];
  const onField = (p) => p[0] > 60 && p[0] < w - 60 && p[1] < h * 0.75;
  let last = 250;
  while (last < 900 && onField(at(last + 50))) last += 50;
  check(last > 250, `no room on the field to aim at ${degrees} degrees`);
  await touch(cdp, 'touchStart', [toPage(r, at(200))]);
  for (let t = 250; t <= last; t += 50) {
    await page.waitForTimeout(20);
    await touch(cdp, 'touchMove', [toPage(r, at(t))]);
  }
  await page.waitForTimeout(60);
  await touch(cdp, 'touchEnd', []);
}

// The page drawn with the game's loop held, with the report of that very frame.
async function frozen(page, name) {
  await page.evaluate(() => window.Module._tovrin_hold(1));
  try {
    const r = await report(page);
    const png = await page.screenshot({ path: path.join(outDir, name) });
    return { r, png: decodePng(png) };
  } finally {
    await page.evaluate(() => window.Module._tovrin_hold(0));
  }
}

// Just enough of PNG for chromium's screenshots: 8-bit RGB or RGBA, not interlaced.
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('latin1', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      check(data[8] === 8 && data[12] === 0, 'the screenshot is not an 8-bit PNG');
      channels = { 2: 3, 6: 4 }[data[9]];
      check(channels, 'the screenshot is neither RGB nor RGBA');
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const px = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? px[y * stride + i - channels] : 0;
      const up = y > 0 ? px[(y - 1) * stride + i] : 0;
      const ul = y > 0 && i >= channels ? px[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (f === 1) v += left;
      else if (f === 2) v += up;
      else if (f === 3) v += (left + up) >> 1;
      else if (f === 4) {
        const p = left + up - ul, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - ul);
        v += pa <= pb && pa <= pc ? left : pb <= pc ? up : ul;
      }
      px[y * stride + i] = v & 255;
    }
  }
  return { width, height, at: (x, y) => px.subarray(y * stride + x * channels, y * stride + x * channels + 3) };
}

// How many pixels of a square around a page point differ between two screenshots.
function changedAround(a, b, p, half) {
  let changed = 0;
  for (let y = Math.round((p.y - half) * scale); y <= Math.round((p.y + half) * scale); ++y)
    for (let x = Math.round((p.x - half) * scale); x <= Math.round((p.x + half) * scale); ++x) {
      if (x < 0 || y < 0 || x >= a.width || y >= a.height) continue;
      const u = a.at(x, y), v = b.at(x, y);
      if (Math.abs(u[0] - v[0]) + Math.abs(u[1] - v[1]) + Math.abs(u[2] - v[2]) > 60) ++changed;
    }
  return changed;
}

async function open(page) {
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.tovrinFirstFrameMs !== undefined, null, { timeout: 60000 });
  return page.evaluate(() => window.tovrinFirstFrameMs);
}

// --- the test -------------------------------------------------------------------------------------------
async function run() {
  const page = context.pages()[0] || (await context.newPage());
  const errors = [];
  page.on('console', (m) => {
    consoleLog.push(`${m.type()}: ${m.text()}`);
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => {
    consoleLog.push(`pageerror: ${e.message}`);
    errors.push(e.message);
  });
  const cdp = await context.newCDPSession(page);

  // Without WebAssembly the page says so instead of failing silently.
  {
    const bare = await context.newPage();
    await bare.addInitScript(() => { delete window.WebAssembly; });
    await bare.goto(url, { waitUntil: 'load' });
    const text = await bare.textContent('#message');
    check(/WebAssembly/.test(text) && await bare.isVisible('#message'),
      `without WebAssembly the page shows '${text}'`);
    await bare.close();
    // Nor without WebAssembly's vectors, which the game's blending is compiled with.
    const old = await context.newPage();
    await old.addInitScript(() => { WebAssembly.validate = () => false; });
    await old.goto(url, { waitUntil: 'load' });
    const said = await old.textContent('#message');
    check(/WebAssembly SIMD/.test(said) && await old.isVisible('#message'),
      `without WebAssembly SIMD the page shows '${said}'`);
    await old.close();
  }

  const audioState = () => page.evaluate(() => {
    const a = window.Module && window.Module.SDL2 && window.Module.SDL2.audioContext;
    return a ? a.state : 'none';
  });
  const firstFrame = await open(page);
  console.log(`navigation to the first drawn frame: ${firstFrame.toFixed(0)} ms`);
  check((await page.title()) === 'Tovrin', `the page's title is '${await page.title()}'`);
  let r = await waitFor(page, 'the title screen', (s) => s.state.screens.title && s.buttons.PlayButton, 20);
  check(!r.buttons.ExitButton, 'the exit button shows in the browser');
  const row = [r.buttons.RateButton, r.buttons.MuteButton, r.buttons.MuteMusicButton];
  check(row.every((b) => b) && Math.abs(row[0][0] + row[2][0] - r.screen[0]) < 1 &&
    Math.abs(row[1][0] - r.screen[0] / 2) < 1, `the title's row of buttons is not centred: ${JSON.stringify(row)}`);
  await page.waitForTimeout(500);
  await page.screenshot({ path: path.join(outDir, 'title.png') });
  const before = { best: r.state.best, coins: r.state.coins };

  // A tap on Play starts a game, and the first touch lets the sound play.
  const audioBefore = await audioState();
  await tap(page, cdp, toPage(r, r.buttons.PlayButton));
  r = await waitFor(page, 'the launcher to take aim', (s) => s.state.screens.hud && s.state.launcher.aiming, 20);
  const audioAfter = await audioState();
  console.log(`sound: ${audioBefore} before the first touch, ${audioAfter} after it`);
  // (Headless chromium lets sound start before any touch, so only the state after it can be checked here.)
  check(audioAfter === 'running', `the sound is '${audioAfter}' after the first touch`);

  // A touch drag fires: the balls fly, and the screenshot shows them where the game says they are.
  const aim = await frozen(page, 'aim.png');
  await drag(page, cdp, r, -25);
  await waitFor(page, 'balls in flight', (s) => s.state.ballsInFlight > 0, 10);
  const flight = await frozen(page, 'play.png');
  check(flight.r.state.ballsInFlight > 0 && flight.r.balls.length > 0, 'no ball in flight in the held frame');
  let seen = 0;
  for (const b of flight.r.balls) if (changedAround(aim.png, flight.png, toPage(flight.r, b), 6) >= 12) ++seen;
  check(seen > 0, `none of the ${flight.r.balls.length} balls in flight shows in the screenshot`);
  console.log(`balls in flight: ${flight.r.balls.length}, seen in the screenshot: ${seen}`);

  // The back gesture is the game's back button: it pauses, and Resume goes on.
  await page.evaluate(() => history.back());
  r = await waitFor(page, 'the pause screen after the back gesture', (s) => s.state.screens.pause, 10);
  await page.screenshot({ path: path.join(outDir, 'pause.png') });
  await tap(page, cdp, toPage(r, r.buttons.ResumeButton));
  await waitFor(page, 'play to go on', (s) => !s.state.screens.pause && s.state.screens.hud, 10);

  // Played to the end: a shot at every turn until the game is over.
  const angles = [-50, 45, -10, 35, -40, 5, 50, -30];
  let shots = 1;
  const end = Date.now() + 240000;
  for (;;) {
    r = await waitFor(page, 'a turn or the game over', (s) => s.state.screens.gameOver || s.state.launcher.aiming,
      60);
    if (r.state.screens.gameOver) break;
    check(Date.now() < end, `no game over after ${shots} shots`);
    await drag(page, cdp, r, angles[shots++ % angles.length]);
    await waitFor(page, 'the shot', (s) => !s.state.launcher.aiming || s.state.screens.gameOver, 10);
  }
  await page.waitForTimeout(800);
  await page.screenshot({ path: path.join(outDir, 'gameover.png') });
  r = await report(page);
  const after = { best: r.state.best, coins: r.state.coins };
  console.log(`game over after ${shots} shots: best ${before.best} -> ${after.best}, coins ${before.coins} -> ` +
    `${after.coins}`);
  check(after.best > 0, 'the game over left no best score');

  // The save reached IndexedDB in the frames after it was made, with the page still showing.
  const stored = await page.evaluate(async () => {
    const db = await new Promise((ok, no) => {
      const q = indexedDB.open('/data');
      q.onsuccess = () => ok(q.result);
      q.onerror = () => no(q.error);
    });
    const entry = await new Promise((ok, no) => {
      const q = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/data/save.txt');
      q.onsuccess = () => ok(q.result);
      q.onerror = () => no(q.error);
    });
    return { hidden: document.hidden, text: entry && entry.contents ? new TextDecoder().decode(entry.contents) : '' };
  });
  check(!stored.hidden, 'the page was hidden before the save was read back');
  check(stored.text.includes(`int BEST_SCORE ${after.best}\n`),
    `IndexedDB does not hold the best score ${after.best}: ${JSON.stringify(stored.text)}`);

  // Home, then the back gesture on the title screen: the game has no use for it there, so the page stays,
  // and a second back leaves it as it leaves an app.
  await tap(page, cdp, toPage(r, r.buttons.GameOverMainMenuButton));
  r = await waitFor(page, 'the title screen', (s) => s.state.screens.title, 10);
  const here = page.url();
  await page.evaluate(() => history.back());
  await page.waitForTimeout(500);
  r = await report(page);
  check(page.url() === here && r && r.state.screens.title, 'the back gesture on the title screen did not stay');
  const leaving = page.waitForURL('about:blank', { timeout: 10000 });
  await page.evaluate(() => history.back());
  await leaving;

  // Back on the page, and after a reload, the best score and the coins are still there.
  for (const how of ['coming back', 'a reload']) {
    if (how === 'a reload') {
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => window.tovrinFirstFrameMs !== undefined, null, { timeout: 60000 });
    } else {
      await open(page);
    }
    r = await waitFor(page, `the title screen after ${how}`, (s) => s.state.screens.title, 20);
    check(r.state.best === after.best, `after ${how} the best score is ${r.state.best}, not ${after.best}`);
    check(r.state.coins === after.coins, `after ${how} the coins are ${r.state.coins}, not ${after.coins}`);
    console.log(`after ${how}: best ${r.state.best}, coins ${r.state.coins}`);
  }

  // Turned to landscape, the canvas follows the viewport at the phone's pixel ratio, and the game letterboxes.
  await page.setViewportSize({ width: phone.height, height: phone.width });
  await page.waitForTimeout(500);
  const size = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight, sx: window.scrollX, sy: window.scrollY };
  });
  check(size.cw === phone.height && size.ch === phone.width && size.w === phone.height * scale &&
    size.h === phone.width * scale, `the canvas did not follow the turn: ${JSON.stringify(size)}`);
  check(size.sx === 0 && size.sy === 0, 'the page scrolled');
  await page.screenshot({ path: path.join(outDir, 'landscape.png') });
  await page.setViewportSize({ width: phone.width, height: phone.height });

  check(errors.length === 0, `the page logged errors:\n  ${errors.join('\n  ')}`);
}
