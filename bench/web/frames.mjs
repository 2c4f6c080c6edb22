// Measures the browser's frame of play with 200 balls in flight (bench/web/frame_bench.cpp) on this machine:
// the real scene (the native BM_RealPlayFrame/200's) and the stand-in (bench/play_scene.h), each with WebGL
// and with SDL's software renderer, in headless chromium. Each run loads the page once for each of the four,
// taken in turn so that the machine's load falls on them alike; a run's figure is the median of its 300
// timed frames, and the figure given is the median of the runs'. With more build folders (a build of the code
// before a change, say), each run loads each folder's page in turn for each of the four, so that "before" and
// "now" share the same minutes.
//
//   node bench/web/frames.mjs [BUILD_WEB_DIR] [RUNS] [OTHER_BUILD_WEB_DIR...]      (build-web, 3)
// bench/web/measure.mjs runs this after its page figures. Needs make web and
// scripts/install-web-test-deps.sh first.
import { fileURLToPath } from 'node:url';

import { launch, serve } from '../../tests/web/browser.mjs';

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

/// Prints the four frame figures of the build in `dir` (or of each build in the list `dir`), each the median
/// of `runs` page loads.
export async function measureFrames(dir, runs) {
  const dirs = Array.isArray(dir) ? dir : [dir];
  const benches = [];
  try {
    for (const d of dirs)
      benches.push(await serve(d, ['frame_bench.html', 'tovrin_frame_bench.js', 'tovrin_frame_bench.wasm',
        'tovrin_frame_bench.data']));
    const kinds = [];
    for (const scene of ['real', 'stand-in'])
      for (const software of [false, true])
        for (let b = 0; b < dirs.length; ++b) kinds.push({ scene, software, build: b, medians: [], p90s: [] });
    for (let i = 0; i < runs; ++i) {
      for (const k of kinds) {
        const browser = await launch();
        try {
          const page = browser.context.pages()[0] || (await browser.context.newPage());
          await page.goto(`${benches[k.build].url}frame_bench.html?scene=${k.scene}${k.software ? '&software' : ''}`);
          await page.waitForFunction(() => window.tovrinBench !== undefined, null, { timeout: 300000 });
          const b = await page.evaluate(() => window.tovrinBench);
          k.medians.push(b.median);
          k.p90s.push(b.p90);
          // (a build from before the page gave it has no count of the balls in flight)
          if (b.inFlight !== undefined) (k.inFlight ||= []).push(b.inFlight);
          if (b.blitted !== undefined) (k.blitted ||= []).push(b.blitted);
          Object.assign(k, { renderer: b.renderer, balls: b.balls, frames: b.frames });
        } finally {
          await browser.close();
        }
      }
    }
    for (const k of kinds) {
      const flying = (k.inFlight ? `; ${median(k.inFlight).toFixed(0)} in flight on average` : '') +
        (k.blitted ? `; ${median(k.blitted).toFixed(0)} pictures a frame by our blitter` : '');
      console.log(`${dirs.length > 1 ? `${dirs[k.build]}: ` : ''}a frame of ${k.balls} balls, ${k.scene} scene ` +
        `(${k.renderer}${flying}): median ${median(k.medians).toFixed(2)} ms of ${runs} runs ` +
        `(${k.medians.map((x) => x.toFixed(2)).join(', ')}; each the median of ${k.frames} frames), ` +
        `90th percentile ${median(k.p90s).toFixed(2)} ms`);
    }
  } finally {
    for (const b of benches) b.close();
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const runs = Number(process.argv[3] || 3);
  if (!Number.isInteger(runs) || runs < 1 || runs > 100) {
    console.error('frames: RUNS must be a whole number from 1 to 100');
    process.exit(2);
  }
  await measureFrames([process.argv[2] || 'build-web', ...process.argv.slice(4)], runs);
}
