// The day's game in the browser, played to its game over with the mouse; SHARE puts "Tovrin daily DATE: turn
// N, M days in a row" and a link to the page with the day's replay on the clipboard, and that link opens the
// viewer, which plays the replay to the same turn.
//   node share_test.mjs BUILD_WEB_DIR [OUT_DIR]
import fs from 'node:fs';
import path from 'node:path';

import { report, runTest, waitFor as waitForReport } from './browser.mjs';

const buildDir = process.argv[2];
const outDir = path.resolve(process.argv[3] || 'web-share');
if (!buildDir) {
  console.error('usage: node share_test.mjs BUILD_WEB_DIR [OUT_DIR]');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });

function check(ok, why) {
  if (!ok) throw new Error(why);
}

const waitFor = (page, what, test, seconds) =>
  waitForReport(page, what, test, seconds, path.join(outDir, 'timeout.png'));

// A point of the game's screen (pixels, origin bottom left) in the page's CSS pixels, through the letterbox.
async function onPage(page, r, p) {
  const box = await page.evaluate(() => {
    const c = document.querySelector('canvas').getBoundingClientRect();
    return [c.left, c.top, c.width, c.height];
  });
  const k = Math.min(box[2] / r.screen[0], box[3] / r.screen[1]);
  const left = box[0] + (box[2] - r.screen[0] * k) / 2, top = box[1] + (box[3] - r.screen[1] * k) / 2;
  return { x: left + p[0] * k, y: top + (r.screen[1] - p[1]) * k };
}

async function click(page, r, name) {
  check(r.buttons[name], `${name} is not shown`);
  const at = await onPage(page, r, r.buttons[name]);
  await page.mouse.click(at.x, at.y);
}

// A mouse drag from above the launcher along the aim at `degrees` from straight up, kept on the field.
async function shoot(page, r, degrees) {
  const [w, h] = r.screen;
  if ((r.launcher[0] > w / 2) === (degrees > 0)) degrees = -degrees;
  const a = (degrees * Math.PI) / 180;
  const along = (t) => [r.launcher[0] + Math.sin(a) * t, r.launcher[1] + Math.cos(a) * t];
  let reach = 250;
  while (reach < 800 && along(reach + 50)[0] > 60 && along(reach + 50)[0] < w - 60 && along(reach + 50)[1] < h * 0.7)
    reach += 50;
  const start = await onPage(page, r, along(200));
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  for (let t = 250; t <= reach; t += 50) {
    const p = await onPage(page, r, along(t));
    await page.mouse.move(p.x, p.y);
    await page.waitForTimeout(20);
  }
  await page.waitForTimeout(60);
  await page.mouse.up();
}

await runTest(buildDir, async ({ server, browser, page }) => {
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
  await page.goto(server.url, { waitUntil: 'load' });
  let r = await waitFor(page, 'the title with the daily button', (s) => s.state.screens.title && s.buttons.DailyButton,
    60);
  await click(page, r, 'DailyButton');
  r = await waitFor(page, 'the day\'s game to take aim', (s) => s.state.daily.playing && s.state.launcher.aiming, 20);
  const date = r.state.daily.date;

  // Played to the end, a shot at every turn, hurried by the speed-up where it shows.
  const angles = [-50, 45, -10, 35, -40, 5, 50, -30];
  let shots = 0;
  const end = Date.now() + 300000;
  for (;;) {
    r = await waitFor(page, 'a turn or the game over', (s) => s.state.screens.gameOver || s.state.launcher.aiming, 90);
    if (r.state.screens.gameOver) break;
    check(Date.now() < end, `no game over after ${shots} shots`);
    await shoot(page, r, angles[shots++ % angles.length]);
    r = await waitFor(page, 'the shot', (s) => !s.state.launcher.aiming || s.state.screens.gameOver, 10);
    await page.waitForTimeout(1500);
    r = await report(page);
    if (r && r.buttons.FastForwardButton && !r.state.screens.gameOver) await click(page, r, 'FastForwardButton');
  }
  r = await waitFor(page, 'the share button', (s) => s.state.screens.gameOver && s.buttons.ShareButton, 20);
  const turn = r.state.turn;
  await page.screenshot({ path: path.join(outDir, 'daily-over.png') });
  await click(page, r, 'ShareButton');
  let shared = '';
  for (let i = 0; i < 40 && !shared.includes('#replay='); ++i) {
    await page.waitForTimeout(100);
    shared = await page.evaluate(() => navigator.clipboard.readText()).catch(() => '');
  }
  r = await report(page);
  const [line, link] = shared.split('\n');
  const m = /^Tovrin daily (\d{4}-\d{2}-\d{2}): turn (\d+), (\d+) days? in a row$/.exec(line || '');
  check(m, `the clipboard holds ${JSON.stringify(shared.slice(0, 200))}`);
  check(m[1] === date, `the shared date ${m[1]} is not the day's ${date}`);
  check(Number(m[2]) === turn, `the shared turn ${m[2]} is not the turn reached, ${turn}`);
  check(Number(m[3]) === r.state.daily.streak, `the shared streak ${m[3]} is not ${r.state.daily.streak}`);
  check(r.state.clipboard === shared, 'the page\'s clipboard and the game\'s differ');
  check(link && link.startsWith(server.url) && /#replay=[A-Za-z0-9_-]+$/.test(link),
    `the second line is not a link to the page with the replay: ${JSON.stringify((link || '').slice(0, 80))}`);
  console.log(`shared: "${line}", a link of ${link.length} characters`);

  // The link opens the viewer, which plays the day's game to the same turn (hurried to x8).
  // (The page plays in one tab at a time: the game's tab is closed first.)
  const viewer = await browser.context.newPage();
  await page.close();
  await viewer.goto(link, { waitUntil: 'load' });
  const stop = Date.now() + 150000;
  let v = null, clicked = 0;
  while (Date.now() < stop) {
    v = await report(viewer).catch(() => null);
    if (v && v.state.replay && v.state.replay.progress >= 1) break;
    if (v && v.buttons.ReplaySpeedButton && clicked < 3) {
      await click(viewer, v, 'ReplaySpeedButton');
      ++clicked;
    }
    await viewer.waitForTimeout(250);
  }
  check(v && v.state.replay && v.state.replay.progress >= 1,
    `the shared replay did not play to its end: ${JSON.stringify(v && v.state.replay)}`);
  check(v.state.turn === turn && v.state.screens.gameOver,
    `the shared replay ended at turn ${v.state.turn} (game over ${v.state.screens.gameOver}), not ${turn}`);
  check(v.state.daily.date === date, `the shared replay is of ${v.state.daily.date}, not ${date}`);
  console.log(`the shared link played the day's game to turn ${v.state.turn}`);
});
