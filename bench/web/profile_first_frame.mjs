// A CPU profile of the page from navigation to the title's first drawn frame, through the DevTools
// protocol's profiler: the functions that took the most time (their own time and with what they call), and
// the whole profile written out for chromium's DevTools (a .cpuprofile).
//
//   node bench/web/profile_first_frame.mjs [BUILD_WEB_DIR] [OUT.cpuprofile] [repeat]
//
// "repeat" profiles the second visit of one profile (the service worker's cache, and what the first visit
// left). The profiled visit's game is held after its first frame, so that no later frame is counted. Link the
// build with --profiling-funcs for the game's own function names.
import fs from 'node:fs';

import { launch, pageFiles, serve } from '../../tests/web/browser.mjs';

const dir = process.argv[2] || 'build-web';
const out = process.argv[3] || 'first-frame.cpuprofile';
const repeat = process.argv[4] === 'repeat';
const device = { width: 390, height: 844, scale: 3 };

const game = await serve(dir, pageFiles);
const browser = await launch(device);
try {
  const page = browser.context.pages()[0] || (await browser.context.newPage());
  const firstFrame = () => page.waitForFunction(() => window.tovrinFirstFrameMs !== undefined, null,
    { timeout: 60000 }).then(() => page.evaluate(() => window.tovrinFirstFrameMs));
  if (repeat) {
    await page.goto(game.url, { waitUntil: 'load' });
    await firstFrame();
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForTimeout(1000);
    await page.waitForFunction(() => window.tovrinArtKept > 0, null, { timeout: 5000 }).catch(() => {});
    await page.goto('about:blank');
  }
  // Held once the first frame is done.
  await page.addInitScript(() => {
    let M;
    Object.defineProperty(window, 'Module', { configurable: true, get: () => M, set: (v) => {
      M = v;
      const done = v.onFrameDone;
      v.onFrameDone = function (frames) {
        done.apply(this, arguments);
        if (frames === 1) M._tovrin_hold(1);
      };
    } });
  });
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  await page.goto(game.url, { waitUntil: 'load' });
  const at = await firstFrame();
  const { profile } = await cdp.send('Profiler.stop');
  fs.writeFileSync(out, JSON.stringify(profile));

  // Self and total time of each function, from the samples up to the first frame.
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const self = new Map(), total = new Map();
  const name = (n) => `${n.callFrame.functionName || '(anonymous)'} ${n.callFrame.url.split('/').pop()}`;
  let t = profile.startTime;
  for (let i = 0; i < profile.samples.length; ++i) {
    const dt = (profile.timeDeltas[i] || 0) / 1000;
    t += profile.timeDeltas[i] || 0;
    const node = byId.get(profile.samples[i]);
    self.set(name(node), (self.get(name(node)) || 0) + dt);
    const seen = new Set();
    for (let id = node.id; id !== undefined; id = parent.get(id)) {
      const k = name(byId.get(id));
      if (seen.has(k)) continue;
      seen.add(k);
      total.set(k, (total.get(k) || 0) + dt);
    }
  }
  const top = (m) => [...m].sort((a, b) => b[1] - a[1]).slice(0, 40);
  console.log(`first frame at ${at.toFixed(0)} ms; profile ${((profile.endTime - profile.startTime) / 1000).toFixed(0)} ms`);
  console.log('-- own time (ms)');
  for (const [k, v] of top(self)) console.log(`${v.toFixed(1).padStart(8)}  ${k}`);
  console.log('-- with what it calls (ms)');
  for (const [k, v] of top(total)) console.log(`${v.toFixed(1).padStart(8)}  ${k}`);
} finally {
  await browser.close();
  game.close();
}
