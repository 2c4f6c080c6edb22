// The browser build as a phone player meets it, in Debian's chromium, headless, touch only, pixel ratio 3:
//   - the screen has the viewport's own shape at three phone sizes, and a "turn your phone" message shows in
//     landscape;
//   - with the autoplay policy of a real phone, the sound starts at the first tap (read without a gesture);
//   - a new player's first-shot hint: its hand steps aside while the finger is down, the shot ends it;
//   - a page hidden during a volley pauses it: no game time passes, the pause screen shows on return, the
//     sound stops meanwhile; on the title only the sound stops;
//   - a coin survives a close 20 ms after the game wrote it;
//   - a second tab waits, takes over when asked, and the coins and best score stay;
//   - the loading bar follows the downloads and the start-up, and the toolchain's own words never show;
//   - a folder where the save or its temporary file goes is said once, with no hand-over at every frame;
//   - the app has a manifest and its icons, and with the network gone a reload plays;
//   - a brick broken with touch gives a 15 ms pulse of navigator.vibrate; with the setting off, none;
//   - a new build whose worker takes over while a page of the old build loads: the page's files all come
//     from one build; once the old build's cache is gone, the page reloads once as the new build's.
//
//   node phone_test.mjs BUILD_WEB_DIR [OUT_DIR]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { launch, pageFiles, report, serve, waitFor as waitForReport, withBrowser } from './browser.mjs';

// The source tree (its scripts package a build).
const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const buildDir = process.argv[2];
const outDir = path.resolve(process.argv[3] || 'web-phone');
if (!buildDir) {
  console.error('usage: node phone_test.mjs BUILD_WEB_DIR [OUT_DIR]');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const log = [];
const failures = [];

function check(ok, why) {
  if (!ok) throw new Error(why);
}

function waitFor(page, what, test, seconds) {
  return waitForReport(page, what, test, seconds, path.join(outDir, 'timeout.png'));
}

function toPage(device, r, p) {
  const [w, h] = r.screen;
  const k = Math.min(device.width / w, device.height / h);
  const x0 = (device.width - w * k) / 2, y0 = (device.height - h * k) / 2;
  return { x: x0 + p[0] * k, y: y0 + (h - p[1]) * k };
}

async function tap(page, cdp, p) {
  const point = { x: p.x, y: p.y, id: 1, radiusX: 2, radiusY: 2, force: 1 };
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await page.waitForTimeout(60);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// The page's own state read through the DevTools protocol without a user gesture (page.evaluate counts as
// one, and would let the sound start by itself).
async function quietly(cdp, expression) {
  const r = await cdp.send('Runtime.evaluate', { expression, userGesture: false, returnByValue: true });
  return r.result.value;
}
const audioState = (cdp) => quietly(cdp,
  '(window.Module && Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : "none"');

// A touch drag up from above the launcher, a little to the right: the launcher fires its volley.
async function shootUp(page, cdp, device, r) {
  const l = toPage(device, r, r.launcher);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: l.x + 20, y: l.y - 150, id: 1 }] });
  for (let i = 1; i <= 6; ++i) {
    await page.waitForTimeout(20);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: l.x + 20 + 8 * i, y: l.y - 150 - 40 * i, id: 1 }] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

async function open(context, url) {
  const page = await context.newPage();
  page.on('console', (m) => log.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => log.push(`pageerror: ${e.message}`));
  await page.goto(url, { waitUntil: 'load' });
  return page;
}
async function started(page) {
  await page.waitForFunction(() => window.tovrinFirstFrameMs !== undefined, null, { timeout: 60000 });
  return waitFor(page, 'the title screen', (s) => s.state.screens.title && s.buttons.PlayButton, 20);
}

async function savedText(page, file) {
  return page.evaluate(async (key) => {
    const db = await new Promise((ok, no) => {
      const q = indexedDB.open('/data');
      q.onsuccess = () => ok(q.result);
      q.onerror = () => no(q.error);
    });
    if (!db.objectStoreNames.contains('FILE_DATA')) return '';
    const entry = await new Promise((ok, no) => {
      const q = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(key);
      q.onsuccess = () => ok(q.result);
      q.onerror = () => no(q.error);
    });
    db.close();
    return entry && entry.contents ? new TextDecoder().decode(entry.contents) : '';
  }, '/data/' + file);
}

const server = await serve(buildDir, pageFiles);
const only = process.env.ONLY;
const cases = [
  ['the loading bar follows every step', loadingBar],
  ['the screen takes the phone\'s shape', screenShape],
  ['the sound starts at the first tap', soundAtFirstTap],
  ['a hidden page pauses play', hiddenPauses],
  ['a coin survives a close right after it', closeKeepsCoin],
  ['one playing tab at a time', twoTabs],
  ['a save folder that cannot be written', unwritable],
  ['installable and offline', offline],
  ['a new build taking over mid-load never mixes two builds', takeOverMidLoad],
  ['a page whose build is gone reloads once as the new build', goneBuildReloads],
  ['the first-shot hint\'s hand steps aside while the finger is down', hintHandStepsAside],
  ['a brick break vibrates, and not with vibration off', vibration],
];
for (const [name, run] of cases.filter(([n]) => !only || n.includes(only))) {
  const t0 = Date.now();
  try {
    await run();
    console.log(`ok: ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failures.push(name);
    log.push(`${name}: ${e && e.stack || e}`);
    console.error(`FAIL: ${name}: ${e && e.message || e}`);
  }
}
server.close();
fs.writeFileSync(path.join(outDir, 'console.log'), log.join('\n') + '\n');
if (failures.length) console.error(`      screenshots and the page console: ${outDir}`);
process.exit(failures.length ? 1 : 0);

// --- the cases ------------------------------------------------------------------------------------------

// Every width the bar takes and every text the loading screen shows, from the page's first script to the
// first frame, on a 4G network where a full bar would otherwise sit waiting.
async function loadingBar() {
  const device = { width: 390, height: 844, scale: 3 };
  await withBrowser(async (b) => {
    const page = await b.context.newPage();
    await page.addInitScript(() => {
      window.tovrinLoading = [];
      document.addEventListener('DOMContentLoaded', () => {
        const fill = document.getElementById('fill'), message = document.getElementById('message');
        const note = () => window.tovrinLoading.push({ at: performance.now(), width: fill.style.width,
          text: message.textContent });
        new MutationObserver(note).observe(fill, { attributes: true });
        new MutationObserver(note).observe(message, { childList: true, characterData: true, subtree: true });
      });
    });
    const cdp = await b.context.newCDPSession(page);
    await cdp.send('Network.emulateNetworkConditions',
      { offline: false, latency: 170, downloadThroughput: 9e6 / 8, uploadThroughput: 1.5e6 / 8 });
    await page.goto(server.url, { waitUntil: 'load' });
    await started(page);
    const seen = await page.evaluate(() => ({ notes: window.tovrinLoading, first: window.tovrinFirstFrameMs }));
    const widths = seen.notes.map((n) => parseFloat(n.width)).filter((w) => !Number.isNaN(w));
    const texts = [...new Set(seen.notes.map((n) => n.text))];
    check(!texts.some((t) => /Running|Downloading|Preparing/.test(t)), `the toolchain's words showed: ${texts}`);
    check(widths.every((w, i) => i === 0 || w >= widths[i - 1]), `the bar went back: ${widths}`);
    // The downloads move it on their way (how often depends on the network's chunks), then the start-up.
    const during = new Set(widths.filter((w) => w > 5 && w < 85));
    check(during.size >= 2 && widths.some((w) => w > 85 && w < 100) && widths.includes(100),
      `the bar skipped the downloads or the start-up: ${widths.map((w) => w.toFixed(0))}`);
    const full = seen.notes.find((n) => parseFloat(n.width) >= 85);
    console.log(`  ${widths.length} widths, texts ${JSON.stringify(texts)}; at 85 % ` +
      `${(seen.first - full.at).toFixed(0)} ms before the first frame`);
  }, device);
}

async function screenShape() {
  for (const device of [{ width: 360, height: 780, scale: 3 }, { width: 390, height: 844, scale: 3 },
    { width: 430, height: 932, scale: 3 }, { width: 390, height: 664, scale: 3 }]) {
    await withBrowser(async (b) => {
      const page = await open(b.context, server.url);
      const r = await started(page);
      const w = device.width * 3, h = device.height * 3;
      // The shape the game lays out closest to the viewport's: the viewport's own within the game's range.
      const want = h / w > 2.223 ? [w, Math.floor(w * 2.223)] : h / w < 1.777 ? [Math.floor(h / 1.777), h] : [w, h];
      check(r.screen[0] === want[0] && r.screen[1] === want[1],
        `at ${device.width}x${device.height} the game's screen is ${r.screen}, not ${want}`);
      const canvas = await page.evaluate(() => [canvas.width, canvas.height]);
      check(canvas[0] === w && canvas[1] === h, `the canvas is ${canvas}, not ${w}x${h}`);
      check(await page.isHidden('#turn'), 'the turn message shows in portrait');
      if (device.width === 390 && device.height === 844) {
        await page.screenshot({ path: path.join(outDir, 'portrait.png') });
        await page.setViewportSize({ width: device.height, height: device.width });
        await page.waitForTimeout(300);
        check(await page.isVisible('#turn'), 'no turn message in landscape');
        await page.screenshot({ path: path.join(outDir, 'landscape.png') });
      }
    }, device);
  }
}

async function soundAtFirstTap() {
  const device = { width: 390, height: 844, scale: 3 };
  await withBrowser(async (b) => {
    const page = await open(b.context, server.url);
    const cdp = await b.context.newCDPSession(page);
    // Everything is read without a gesture here: a page.evaluate would let the sound start by itself.
    let r = null;
    for (const end = Date.now() + 60000; !r && Date.now() < end; await page.waitForTimeout(50)) {
      const text = await quietly(cdp, 'window.Module && Module._tovrin_report ? ' +
        'Module.UTF8ToString(Module._tovrin_report()) : ""');
      if (text && JSON.parse(text).buttons.PlayButton) r = JSON.parse(text);
    }
    check(r, 'no title screen');
    await page.waitForTimeout(300);
    const before = await audioState(cdp);
    check(before === 'suspended', `before any touch the sound is '${before}' (the autoplay policy is not on)`);
    await tap(page, cdp, toPage(device, r, r.buttons.PlayButton));
    await page.waitForTimeout(500);
    const after = await audioState(cdp);
    check(after === 'running', `after the first tap the sound is '${after}'`);
  }, device, ['--autoplay-policy=document-user-activation-required']);
}

// The game's page opened in `b` (launched at `device`), Play tapped once the title shows.
async function tapPlay(b, device) {
  const page = await open(b.context, server.url);
  const cdp = await b.context.newCDPSession(page);
  const r = await started(page);
  await tap(page, cdp, toPage(device, r, r.buttons.PlayButton));
  return { page, cdp };
}

async function hiddenPauses() {
  const device = { width: 390, height: 844, scale: 3 };
  await withBrowser(async (b) => {
    const page = await open(b.context, server.url);
    const cdp = await b.context.newCDPSession(page);
    let r = await started(page);
    // The page hidden, as when the phone shows another app. Headless chromium never hides a page, so the
    // page is told as a browser tells it (its visibility and the event); its frames go on, as they may.
    const setHidden = (hide) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hide);

    // On the title, turning away stops only the sound: the title stays, with no pause screen. A tap on an empty
    // place at the screen's left edge lets the sound start first, as a phone's first touch does.
    await tap(page, cdp, toPage(device, r, [r.screen[0] * 0.04, r.screen[1] * 0.5]));
    await page.waitForTimeout(300);
    const titleSoundBefore = await audioState(cdp);
    check(titleSoundBefore === 'running', `the sound is '${titleSoundBefore}' on the title before the page hides`);
    await setHidden(true);
    await page.waitForTimeout(300);
    const titleAway = await report(page);
    const titleSound = await audioState(cdp);
    check(titleSound !== 'running', `the sound is '${titleSound}' while the page is hidden on the title`);
    check(titleAway.state.screens.title && !titleAway.state.screens.pause,
      `hidden on the title, the screens are ${JSON.stringify(titleAway.state.screens)}`);
    await setHidden(false);
    r = await waitFor(page, 'the title again on return', (s) => s.state.screens.title && s.buttons.PlayButton, 5);
    check(!r.state.screens.pause, 'the pause screen shows over the title after the page came back');
    await page.waitForTimeout(300);
    const titleSoundBack = await audioState(cdp);
    check(titleSoundBack === 'running', `the sound is '${titleSoundBack}' on the title after the page came back`);

    await tap(page, cdp, toPage(device, r, r.buttons.PlayButton));
    await page.waitForTimeout(300);
    check(await audioState(cdp) === 'running', 'no sound in play');

    // A volley in flight, then the page hidden as when the phone goes to another app.
    r = await waitFor(page, 'the launcher to take aim', (s) => s.state.screens.hud && s.state.launcher.aiming, 20);
    await shootUp(page, cdp, device, r);
    await waitFor(page, 'balls in flight', (s) => s.state.ballsInFlight > 0, 10);
    await setHidden(true);
    await page.waitForTimeout(200);
    const away = await report(page);
    const soundAway = await audioState(cdp);
    await page.waitForTimeout(1500);
    const stillAway = await report(page);
    await setHidden(false);
    r = await waitFor(page, 'the pause screen on return', (s) => s.state.screens.pause, 5).catch((e) => {
      throw new Error(e.message + ' (no pause screen after the page came back)');
    });
    check(soundAway === 'suspended', `the sound is '${soundAway}' while the page is hidden`);
    const moved = (a, c) => a.balls.some((p, i) => !c.balls[i] || Math.hypot(p[0] - c.balls[i][0], p[1] - c.balls[i][1]) > 0.5);
    check(!moved(away, stillAway) && !moved(away, r), 'the balls moved while the page was hidden');
    await page.waitForTimeout(500);
    const later = await report(page);
    check(later.state.screens.pause && !moved(r, later), 'the game went on behind the pause screen');
  }, device);
}

// A new player's first aim shows the first-shot hint, its words and its hand. A touch is a pointer held down
// until the finger lifts: while it is down (an aim under way) the hand steps aside from the aim line and the
// words stay; the shot takes the hint away.
async function hintHandStepsAside() {
  const device = { width: 390, height: 844, scale: 3 };
  await withBrowser(async (b) => {
    const { page, cdp } = await tapPlay(b, device);
    let r = await waitFor(page, 'the first aim with its hint',
      (s) => s.state.screens.hud && s.state.launcher.aiming && s.hint && s.hint.text, 20);
    check(r.hint.hand, 'the hint shows no hand before the finger is down');
    const l = toPage(device, r, r.launcher);
    const at = (i) => ({ x: l.x + 20 + 8 * i, y: l.y - 150 - 40 * i, id: 1 });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at(0)] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [at(1)] });
    r = await waitFor(page, 'the hand to step aside', (s) => s.hint && !s.hint.hand, 5).catch((e) => {
      throw new Error(e.message + ' (the hand stayed while the finger was down)');
    });
    check(r.hint.text, 'the hint\'s words went while the finger was down');
    // Still down, the finger moving on: the hand stays aside.
    for (let i = 2; i <= 4; ++i) {
      await page.waitForTimeout(150);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [at(i)] });
      r = await report(page);
      check(r.hint.text && !r.hint.hand, `with the finger down the hint is ${JSON.stringify(r.hint)}`);
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await waitFor(page, 'the shot to take the hint away', (s) => s.state.ballsInFlight > 0 && !s.hint.text, 10);
  }, device);
}

// The coins of a watched coin ad in the shop, with the page closed 20 ms after the game wrote them.
async function closeKeepsCoin() {
  const device = { width: 390, height: 844, scale: 3 };
  await withBrowser(async (b) => {
    let page = await open(b.context, server.url);
    const cdp = await b.context.newCDPSession(page);
    let r = await started(page);
    // A phone's CPU: a quarter of this machine's.
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    const coins0 = r.state.coins;
    let wrote = null;
    await page.exposeBinding('tovrinCoinsWritten', (_source, at) => { wrote = at; });
    await page.evaluate((coins) => {
      // Told when save.txt takes a balance other than the one at the start.
      const FS = Module.FS, rename = FS.rename;
      FS.rename = function (from, to) {
        const r = rename.apply(FS, arguments);
        if (to === '/data/save.txt') {
          const m = /int COINS (-?\d+)/.exec(FS.readFile(to, { encoding: 'utf8' }));
          if (m && Number(m[1]) !== coins) window.tovrinCoinsWritten(performance.now());
        }
        return r;
      };
    }, coins0);
    const press = async (name, seconds) => {
      r = await waitFor(page, `the button ${name}`, (s) => s.buttons[name], seconds);
      await tap(page, cdp, toPage(device, r, r.buttons[name]));
    };
    await press('ShopButton', 10);
    await page.waitForTimeout(600);
    await press('ShopNextButton', 5);
    await page.waitForTimeout(600);
    await press('ShopNextButton', 5);
    await page.waitForTimeout(1500);
    await press('watchRewardedAdButtonChest', 5);
    await waitFor(page, 'the pop-up', (s) => s.state.popup && s.state.popup.shown, 10);
    // The pop-up's WATCH AD button, in the middle of the screen just below its centre, once it has grown.
    for (let i = 0; i < 5; ++i) {
      await page.waitForTimeout(800);
      await tap(page, cdp, { x: device.width * 0.5, y: device.height * 0.561 });
      const after = await waitFor(page, 'the ad', (s) => !(s.state.popup && s.state.popup.shown), 3).catch(() => null);
      if (after) break;
    }
    await page.waitForTimeout(6000);
    // The coins are written when the ad ends (or at its close): the page goes 20 ms after.
    const end = Date.now() + 25000;
    let closing = false;
    while (wrote === null && Date.now() < end) {
      if (!closing && Date.now() > end - 15000) {
        closing = true;
        press('AdCloseButton', 5).catch(() => {});
      }
      await new Promise((ok) => setTimeout(ok, 1));
    }
    check(wrote !== null, 'the coin ad left no new balance in save.txt');
    const told = Date.now();
    await new Promise((ok) => setTimeout(ok, 20));
    const closedAfter = Date.now() - told;
    await page.close();
    // (A page just closed may still hold its lock and answer for a moment.)
    await new Promise((ok) => setTimeout(ok, 1000));
    console.log(`  the close began ${closedAfter} ms after the test was told of the write`);
    page = await open(b.context, server.url);
    r = await started(page).catch(async (e) => {
      await page.screenshot({ path: path.join(outDir, 'reopen.png') });
      throw e;
    });
    check(r.state.coins > coins0, `after the close the coins are ${r.state.coins}, as before the ad (${coins0})`);
    console.log(`  coins ${coins0} -> ${r.state.coins}`);
  }, device);
}

// A folder stands where the saves' temporary file goes: the game says so once, plays on, and the page does
// not hand anything over at every frame.
async function unwritable() {
  for (const blocker of ['save.txt', 'save.txt.tmp']) await unwritableAt(blocker);
}
async function unwritableAt(blocker) {
  const device = { width: 390, height: 844, scale: 3 };
  await withBrowser(async (b) => {
    const page = await b.context.newPage();
    await page.goto(server.url + 'icon.svg');
    await page.evaluate((path) => new Promise((ok, no) => {
      const q = indexedDB.open('/data', 21);
      q.onupgradeneeded = () => q.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
      q.onerror = () => no(q.error);
      q.onsuccess = () => {
        const t = q.result.transaction('FILE_DATA', 'readwrite');
        // 0o40755: a folder.
        t.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o40755 }, path);
        t.oncomplete = () => { q.result.close(); ok(); };
        t.onerror = () => no(t.error);
      };
    }), '/data/' + blocker);
    await page.goto(server.url, { waitUntil: 'load' });
    const cdp = await b.context.newCDPSession(page);
    await page.waitForFunction(() => window.tovrinFirstFrameMs !== undefined, null, { timeout: 60000 });
    // Every report hands over the log lines since the last one: all of them are read here.
    const warnings = [];
    let played = null, framesBefore = 0, savesBefore = 0;
    for (const end = Date.now() + 40000; Date.now() < end; await page.waitForTimeout(50)) {
      const r = await report(page);
      if (!r) continue;
      warnings.push(...r.state.log.filter((l) => /could not be written/.test(l)));
      if (!played && r.state.screens.title && r.buttons.PlayButton) {
        framesBefore = await page.evaluate(() => window.tovrinFrames);
        savesBefore = await page.evaluate(() => window.tovrinSaves.synced);
        await tap(page, cdp, toPage(device, r, r.buttons.PlayButton));
        played = Date.now();
      }
      if (played && r.state.screens.hud && Date.now() - played > 3000) break;
    }
    check(played, 'no title screen');
    const frames = (await page.evaluate(() => window.tovrinFrames)) - framesBefore;
    const handOvers = (await page.evaluate(() => window.tovrinSaves.synced)) - savesBefore;
    const r = await report(page);
    check(r.state.screens.hud, 'the game does not play');
    console.log(`  a folder at ${blocker}: ${warnings.length} warning(s), ${handOvers} hand-over(s) in ${frames} frames`);
    check(warnings.length === 1, `the store said so ${warnings.length} times: ${JSON.stringify(warnings[0])}`);
    check(frames > 20 && handOvers < frames / 4, `${handOvers} hand-overs in ${frames} frames`);
  }, device);
}

async function twoTabs() {
  const device = { width: 390, height: 844, scale: 3 };
  await withBrowser(async (b) => {
    const first = await open(b.context, server.url);
    let r = await started(first);
    const second = await open(b.context, server.url);
    await second.waitForSelector('#elsewhere:not(.hidden)', { timeout: 10000 });
    check(!(await second.evaluate(() => !!(window.Module && Module.started))), 'the second tab started a game');
    const text = await second.textContent('#elsewhere-text');
    check(/another tab/.test(text), `the second tab says '${text}'`);
    await second.click('#play-here');
    r = await started(second);
    await first.waitForSelector('#elsewhere:not(.hidden)', { timeout: 10000 });
    const frames = await first.evaluate(() => window.tovrinFrames);
    await first.waitForTimeout(300);
    check(await first.evaluate(() => window.tovrinFrames) === frames, 'the first tab still plays');
    check(r.state.screens.title, 'the second tab does not play');
  }, device);
}

async function offline() {
  const device = { width: 390, height: 844, scale: 3 };
  const local = await serve(buildDir, pageFiles);
  const b = await launch(device);
  try {
    const page = await open(b.context, local.url);
    await started(page);
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel=manifest]');
      const m = await (await fetch(link.href)).json();
      const sizes = [];
      for (const icon of m.icons.filter((i) => i.type === 'image/png')) {
        const img = new Image();
        img.src = icon.src;
        await img.decode();
        sizes.push(`${img.naturalWidth}x${img.naturalHeight} ${icon.purpose}`);
      }
      return { display: m.display, orientation: m.orientation, sizes };
    });
    check(manifest.display === 'standalone' && manifest.orientation === 'portrait', JSON.stringify(manifest));
    check(['192x192 any', '512x512 any', '512x512 maskable'].every((s) => manifest.sizes.includes(s)),
      `the icons are ${manifest.sizes}`);
    await page.evaluate(() => navigator.serviceWorker.ready);
    local.offline();
    await page.reload({ waitUntil: 'load' });
    const cdp = await b.context.newCDPSession(page);
    const device2 = device;
    let r = await started(page);
    await tap(page, cdp, toPage(device2, r, r.buttons.PlayButton));
    r = await waitFor(page, 'a game offline', (s) => s.state.screens.hud && s.state.launcher.aiming, 20);
  } finally {
    await b.close();
    local.close();
  }
}

// --- two builds -------------------------------------------------------------------------------------------


// A copy of the build whose page, tovrin.js, .wasm and packed files each carry `tag`, packaged as a build of
// its own (its own version, worker and compressed files). The page and tovrin.js note the tag in
// self.tovrinBuilds; the .wasm carries it in a custom section "tovrin-test-build", the packed files as their
// last bytes ("tovrin-test-build:" and the tag), where the program reads nothing.
// With `preloads` false, the page's head does not ask for the files ahead (its <link rel="preload"> go): each
// file is asked for when the page's script asks for it, so a test can hold the requests back.
function taggedBuild(tag, { preloads = true } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `tovrin-build-${tag}-`));
  for (const f of ['index.html', 'icon.svg', 'tovrin.js', 'tovrin.wasm', 'tovrin.data'])
    fs.copyFileSync(path.join(buildDir, f), path.join(dir, f));
  const note = (what) => `(self.tovrinBuilds = self.tovrinBuilds || {}).${what} = '${tag}';`;
  let page = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
  if (!preloads) {
    const without = page.replace(/<link rel="preload"[^>]*>\n?/g, '');
    check(without !== page, 'the page has no preloads to leave out');
    page = without;
  }
  fs.writeFileSync(path.join(dir, 'index.html'), page.replace('</head>', `<script>${note('page')}</script>\n</head>`));
  fs.appendFileSync(path.join(dir, 'tovrin.js'), `\n;${note('js')}\n`);
  const name = Buffer.from('tovrin-test-build'), payload = Buffer.from(tag);
  const body = Buffer.concat([Buffer.from([name.length]), name, payload]);
  check(body.length < 128, 'the custom section is too long for a one-byte size');
  fs.appendFileSync(path.join(dir, 'tovrin.wasm'), Buffer.concat([Buffer.from([0, body.length]), body]));
  fs.appendFileSync(path.join(dir, 'tovrin.data'), `tovrin-test-build:${tag}`);
  execFileSync('python3', [path.join(sourceDir, 'scripts', 'package-web.py'), dir, sourceDir], { stdio: 'ignore' });
  return dir;
}

// A build's worker that takes over at once, as a worker of a new build does once the old pages go.
function takesOverAtOnce(dir) {
  const worker = path.join(dir, 'sw.js');
  fs.appendFileSync(worker, "\nself.addEventListener('install', () => self.skipWaiting());\n");
  fs.writeFileSync(worker + '.gz', zlib.gzipSync(fs.readFileSync(worker)));
}

// A first visit to `url`: the page plays, and its build's worker is installed and controls the pages.
async function install(context, url) {
  const first = await open(context, url);
  await started(first);
  await first.evaluate(() => navigator.serviceWorker.ready);
  await first.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 10000 });
  await first.close();
}

// Notes in self.tovrinBuilds which build the page's .wasm and packed files came from, and holds the page's
// first requests for them (once a tab) until window.tovrinRelease() is called: the test lets a new build take
// over meanwhile. window.tovrinTakenOver is set when another worker takes the page over.
function holdAndNote() {
  const builds = self.tovrinBuilds = self.tovrinBuilds || {};
  const hold = sessionStorage.getItem('tovrin-test-held') === null;
  sessionStorage.setItem('tovrin-test-held', '1');
  let release;
  const released = hold ? new Promise((go) => { release = go; }) : Promise.resolve();
  window.tovrinRelease = () => release && release();
  window.tovrinHeld = 0;
  const held = () => { window.tovrinHeld++; return released; };
  if (navigator.serviceWorker)
    navigator.serviceWorker.addEventListener('controllerchange', () => { window.tovrinTakenOver = true; });
  const noteWasm = (m) => {
    // (An instance made from a module already noted tells nothing new.)
    const mod = m instanceof WebAssembly.Module ? m : m && m.module;
    if (!mod) return m;
    const section = WebAssembly.Module.customSections(mod, 'tovrin-test-build')[0];
    builds.wasm = section ? new TextDecoder().decode(section) : 'untagged';
    return m;
  };
  for (const fn of ['compile', 'compileStreaming', 'instantiate', 'instantiateStreaming']) {
    const real = WebAssembly[fn];
    if (real) WebAssembly[fn] = function (...args) { return real.apply(this, args).then(noteWasm); };
  }
  const realFetch = window.fetch;
  window.fetch = function (input, init) {
    const url = String(input && input.url || input);
    if (!/tovrin\.wasm/.test(url)) return realFetch.call(this, input, init);
    return held().then(() => realFetch.call(window, input, init));
  };
  const realOpen = XMLHttpRequest.prototype.open, realSend = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.open = function (method, url, ...rest) {
    this.tovrinUrl = String(url);
    return realOpen.call(this, method, url, ...rest);
  };
  XMLHttpRequest.prototype.send = function (body) {
    if (!/tovrin\.data/.test(this.tovrinUrl || '')) return realSend.call(this, body);
    this.addEventListener('load', () => {
      const bytes = new Uint8Array(this.response instanceof ArrayBuffer ? this.response : new ArrayBuffer(0));
      const tail = new TextDecoder().decode(bytes.subarray(Math.max(0, bytes.length - 40)));
      const m = /tovrin-test-build:(\w+)$/.exec(tail);
      builds.data = m ? m[1] : 'untagged';
    });
    held().then(() => realSend.call(this, body));
  };
}

// Build A is served and its worker installed; build B (a worker that takes over at once, as a worker of a
// new build does once the old pages go) comes while a page of A loads, between the page and its requests for
// the .wasm and the packed files. Every file of that page must be of one build: A's from A's cache, or the
// page reloads and is B's throughout. The first frame must be drawn either way.
async function takeOverMidLoad() {
  const device = { width: 390, height: 844, scale: 3 };
  const a = taggedBuild('A'), bTree = taggedBuild('B');
  takesOverAtOnce(bTree);
  const local = await serve(a, pageFiles);
  const b = await launch(device);
  try {
    await install(b.context, local.url);
    await b.context.addInitScript(holdAndNote);
    const page = await open(b.context, local.url);
    await page.waitForFunction(() => window.tovrinHeld > 0, null, { timeout: 20000 });
    local.use(bTree);
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await page.waitForFunction(() => window.tovrinTakenOver === true, null, { timeout: 20000 }).catch(async (e) => {
      log.push('registration: ' + await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) =>
        JSON.stringify({ active: r.active && r.active.state, waiting: r.waiting && r.waiting.state,
          installing: r.installing && r.installing.state, controller: !!navigator.serviceWorker.controller }))));
      log.push('requests: ' + local.requests.join(' '));
      throw e;
    });
    await page.evaluate(() => window.tovrinRelease());
    // The page draws its first frame, either as A's page or after a reload as B's.
    let builds = null;
    for (const end = Date.now() + 60000; !builds && Date.now() < end;) {
      builds = await page.evaluate(() => (window.tovrinFirstFrameMs !== undefined ? self.tovrinBuilds : null))
        .catch(() => null);
      if (!builds) await page.waitForTimeout(100);
    }
    if (!builds) {
      log.push('after the take-over: ' + await page.evaluate(() => JSON.stringify({ builds: self.tovrinBuilds,
        message: document.getElementById('message').textContent, started: !!(window.Module && Module.started),
        elsewhere: !document.getElementById('elsewhere').classList.contains('hidden') })).catch((e) => String(e)));
      await page.screenshot({ path: path.join(outDir, 'take-over.png') }).catch(() => {});
    }
    check(builds, 'no first frame after the take-over');
    log.push(`take-over mid-load: the page's files came from ${JSON.stringify(builds)}`);
    const kinds = ['page', 'js', 'wasm', 'data'];
    check(kinds.every((k) => builds[k] === builds.page) && /^[AB]$/.test(builds.page),
      `the page's files come from two builds: ${kinds.map((k) => `${k} ${builds[k]}`).join(', ')}`);
    await waitFor(page, 'the title screen', (r) => r.state.screens.title && r.buttons.PlayButton, 20);
  } finally {
    await b.close();
    local.close();
    for (const dir of [a, bTree]) fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The version a packaged build's worker carries (its cache is "tovrin-" and it).
function versionOf(dir) {
  const m = /const VERSION = '([0-9a-f]+)';/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'));
  check(m, `no version in ${dir}/sw.js`);
  return m[1];
}

// A page of build A is loading, its requests for the .wasm and the packed files held back, when build B's
// worker takes over and A's cache is gone (let go, or dropped by the browser): the worker answers A's files
// with "410 Gone", and the page must reload exactly once, as B's page, and play. A page that does not
// reload never draws a frame; one that reloads in a loop counts more than two loads.
async function goneBuildReloads() {
  const device = { width: 390, height: 844, scale: 3 };
  const a = taggedBuild('A', { preloads: false }), bTree = taggedBuild('B');
  takesOverAtOnce(bTree);
  const cacheA = 'tovrin-' + versionOf(a);
  const local = await serve(a, pageFiles);
  const b = await launch(device);
  try {
    await install(b.context, local.url);

    // Every document of the tab counts itself: a reload is a second load.
    await b.context.addInitScript(() => {
      const n = Number(sessionStorage.getItem('tovrin-test-loads') || 0) + 1;
      sessionStorage.setItem('tovrin-test-loads', String(n));
      window.tovrinLoads = n;
    });
    await b.context.addInitScript(holdAndNote);
    const page = await open(b.context, local.url);
    await page.waitForFunction(() => window.tovrinHeld > 0, null, { timeout: 20000 });
    check(await page.evaluate(() => self.tovrinBuilds.page) === 'A', 'the held page is not build A\'s');
    local.use(bTree);
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await page.waitForFunction(() => window.tovrinTakenOver === true, null, { timeout: 20000 });
    const gone = await page.evaluate((name) => caches.delete(name), cacheA);
    check(gone, `there was no cache ${cacheA} to take away`);
    await page.evaluate(() => window.tovrinRelease());

    let state = null;
    for (const end = Date.now() + 60000; !state && Date.now() < end;) {
      state = await page.evaluate(() => (window.tovrinFirstFrameMs !== undefined
        ? { loads: window.tovrinLoads, builds: self.tovrinBuilds } : null)).catch(() => null);
      if (!state) await page.waitForTimeout(100);
    }
    if (!state) {
      log.push('after the build went: ' + await page.evaluate(() => JSON.stringify({ loads: window.tovrinLoads,
        builds: self.tovrinBuilds, message: document.getElementById('message').textContent }))
        .catch((e) => String(e)));
      await page.screenshot({ path: path.join(outDir, 'gone-build.png') }).catch(() => {});
    }
    check(state, 'no first frame after the build\'s files went');
    log.push(`gone build: ${state.loads} loads, the files from ${JSON.stringify(state.builds)}`);
    check(state.loads === 2, `the page loaded ${state.loads} times, not once and once again`);
    const kinds = ['page', 'js', 'wasm', 'data'];
    check(kinds.every((k) => state.builds[k] === 'B'),
      `after the reload the files are ${kinds.map((k) => `${k} ${state.builds[k]}`).join(', ')}, not all B's`);
    await waitFor(page, 'the title screen', (r) => r.state.screens.title && r.buttons.PlayButton, 20);
    // No second reload comes later.
    await page.waitForTimeout(2000);
    const loads = await page.evaluate(() => window.tovrinLoads);
    check(loads === 2, `the page went on reloading (${loads} loads)`);
  } finally {
    await b.close();
    local.close();
    for (const dir of [a, bTree]) fs.rmSync(dir, { recursive: true, force: true });
  }
}

// --- vibration -------------------------------------------------------------------------------------------

// Volleys with touch until a brick breaks, with navigator.vibrate noted (every call's pattern) instead of
// felt; with the "vibration" preference at 0 (put in the saves before the page starts) nothing may pulse.
async function vibration() {
  for (const on of [true, false]) {
    const device = { width: 390, height: 844, scale: 3 };
    await withBrowser(async (b) => {
      await b.context.addInitScript(() => {
        window.tovrinPulses = [];
        Object.defineProperty(Navigator.prototype, 'vibrate', { configurable: true,
          value: (pattern) => { window.tovrinPulses.push(pattern); return true; } });
      });
      if (!on) await putInSaves(b.context, '/data/prefs.txt', '# tovrin store 1\nint vibration 0\n');
      const page = await open(b.context, server.url);
      const cdp = await b.context.newCDPSession(page);
      let r = await started(page);
      await tap(page, cdp, toPage(device, r, r.buttons.PlayButton));
      // The bricks by place: during a volley they stay put, and a broken one goes.
      const bricks = (s) => new Map(s.state.cells.filter((c) => c.kind === 'brick').map((c) => [`${c.x},${c.y}`, c.count]));
      let hit = false;
      for (let volley = 0; volley < 8 && !hit; ++volley) {
        r = await waitFor(page, 'the launcher to take aim', (s) => s.state.screens.hud && s.state.launcher.aiming, 30);
        const before = bricks(r);
        await shootUp(page, cdp, device, r);
        await waitFor(page, 'balls in flight', (s) => s.state.ballsInFlight > 0, 10);
        await waitFor(page, 'the volley to end', (s) => {
          if (s.state.ballsInFlight > 0) {
            const now = bricks(s);
            hit = hit || [...before.keys()].some((at) => !now.has(at));
          }
          return s.state.ballsInFlight === 0 && s.state.launcher.aiming;
        }, 60);
      }
      check(hit, 'eight volleys broke no brick');
      const pulses = await page.evaluate(() => window.tovrinPulses);
      log.push(`vibration ${on ? 'on' : 'off'}: pulses ${JSON.stringify(pulses)}`);
      if (on) check(pulses.length > 0 && pulses.every((p) => p === 15), `the pulses were ${JSON.stringify(pulses)}`);
      else check(pulses.length === 0, `with vibration off the phone pulsed ${JSON.stringify(pulses)}`);
    }, device);
  }
}

// Puts a file with `text` into the saves the page reads at its start (IDBFS's store in IndexedDB).
async function putInSaves(context, file, text) {
  const page = await context.newPage();
  await page.goto(server.url + 'icon.svg');
  await page.evaluate(([key, body]) => new Promise((ok, no) => {
    const q = indexedDB.open('/data', 21);
    q.onupgradeneeded = () => q.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
    q.onerror = () => no(q.error);
    q.onsuccess = () => {
      const t = q.result.transaction('FILE_DATA', 'readwrite');
      // 0o100644: a file.
      t.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100644,
        contents: new TextEncoder().encode(body) }, key);
      t.oncomplete = () => { q.result.close(); ok(); };
      t.onerror = () => no(t.error);
    };
  }), [file, text]);
  await page.close();
}
