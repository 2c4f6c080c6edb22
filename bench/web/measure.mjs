// Measures the browser build on this machine, the way the README's speed table gives it:
//   - the download: the page's files gzipped (level 9), as a server that compresses would send them;
//   - the time from navigation to the first drawn frame of the title, in headless chromium at a phone's size,
//     with a fresh profile (nothing cached) each time;
//   - the time of a frame of play with 200 balls in flight (bench/web/frame_bench.cpp), with WebGL and with
//     SDL's software renderer.
//
//   node bench/web/measure.mjs [BUILD_WEB_DIR] [RUNS]      (build-web, 5)
// Needs make web and scripts/install-web-test-deps.sh first.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { launch, pageFiles, serve } from '../../tests/web/browser.mjs';

const dir = process.argv[2] || 'build-web';
const runs = Number(process.argv[3] || 5);
if (!Number.isInteger(runs) || runs < 1 || runs > 100) {
  console.error('measure: RUNS must be a whole number from 1 to 100');
  process.exit(2);
}
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

let total = 0;
for (const f of pageFiles) {
  const raw = fs.readFileSync(path.join(dir, f));
  const gz = zlib.gzipSync(raw, { level: 9 }).length;
  total += gz;
  console.log(`  ${f.padEnd(12)} ${String(raw.length).padStart(9)} bytes, ${String(gz).padStart(8)} gzipped`);
}
console.log(`download, gzipped: ${total} bytes (${(total / 1048576).toFixed(2)} MiB)`);

const game = await serve(dir, pageFiles);
const firsts = [];
for (let i = 0; i < runs; ++i) {
  const browser = await launch();
  try {
    const page = browser.context.pages()[0] || (await browser.context.newPage());
    await page.goto(game.url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.tovrinFirstFrameMs !== undefined, null, { timeout: 60000 });
    firsts.push(await page.evaluate(() => window.tovrinFirstFrameMs));
  } finally {
    await browser.close();
  }
}
game.close();
console.log(`navigation to the first drawn frame: median ${median(firsts).toFixed(0)} ms of ${runs} ` +
  `(${firsts.map((v) => v.toFixed(0)).join(', ')})`);

const bench = await serve(dir, ['frame_bench.html', 'tovrin_frame_bench.js', 'tovrin_frame_bench.wasm',
  'tovrin_frame_bench.data']);
for (const query of ['', '?software']) {
  const browser = await launch();
  try {
    const page = browser.context.pages()[0] || (await browser.context.newPage());
    await page.goto(bench.url + 'frame_bench.html' + query);
    await page.waitForFunction(() => window.tovrinBench !== undefined, null, { timeout: 120000 });
    const b = await page.evaluate(() => window.tovrinBench);
    console.log(`a frame of 200 balls (${b.renderer}): median ${b.median.toFixed(2)} ms, mean ${b.mean.toFixed(2)} ` +
      `ms, 90th percentile ${b.p90.toFixed(2)} ms over ${b.frames} frames`);
  } finally {
    await browser.close();
  }
}
bench.close();
