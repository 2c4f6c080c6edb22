// The art cache in the browser: a first visit rasterises the title's art and keeps it in IndexedDB after its
// first frame; a repeat visit draws its first frame from it, rasterising nothing, the very same picture; a
// cache damaged, cut short or of another build is not used (the title is the same picture all the same) and is
// made again for the next visit.
//   node art_cache_test.mjs BUILD_WEB_DIR [OUT_DIR]
import fs from 'node:fs';
import path from 'node:path';

import { runTest } from './browser.mjs';

const buildDir = process.argv[2];
const outDir = path.resolve(process.argv[3] || 'web-art-cache');
if (!buildDir) {
  console.error('usage: node art_cache_test.mjs BUILD_WEB_DIR [OUT_DIR]');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });
const consoleLog = [];

function check(ok, why) {
  if (!ok) throw new Error(why);
}

// The page's game is held on its first frame, so that its picture is taken of that very frame.
function holdFirstFrame() {
  let M;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => M,
    set: (v) => {
      M = v;
      const done = v.onFrameDone;
      v.onFrameDone = function (frames) {
        done.apply(this, arguments);
        if (frames === 1) {
          M._tovrin_hold(1);
          window.tovrinHeldFirst = true;
        }
      };
    },
  });
}

// The record the page keeps replaced by `change({ build, bytes })` (a function's source, run in the page; the
// bytes as a Uint8Array).
function damageRecord(page, change) {
  return page.evaluate(async (source) => {
    const ask = (request) => new Promise((done, fail) => {
      request.onsuccess = () => done(request.result);
      request.onerror = () => fail(request.error);
    });
    const db = await ask(indexedDB.open('tovrin-art', 1));
    const record = await ask(db.transaction('pictures').objectStore('pictures').get('title'));
    if (!record) throw new Error('no art cache was kept');
    const bytes = new Uint8Array(await record.bytes.arrayBuffer());
    const tx = db.transaction('pictures', 'readwrite');
    tx.objectStore('pictures').put((0, eval)(source)({ build: record.build, bytes }), 'title');
    await new Promise((done, fail) => {
      tx.oncomplete = done;
      tx.onabort = () => fail(tx.error);
    });
    db.close();
  }, change.toString());
}

await runTest(buildDir, async ({ server, browser }) => {
  const context = browser.context;
  await context.addInitScript(holdFirstFrame);
  const page = context.pages()[0] || (await context.newPage());
  let lines = [];
  page.on('console', (m) => {
    consoleLog.push(`${m.type()}: ${m.text()}`);
    lines.push(m.text());
  });
  page.on('pageerror', (e) => consoleLog.push(`pageerror: ${e.message}`));

  // A visit: its first frame's picture, and what that frame took from the cache and rasterised; then the game
  // goes on, and the visit ends once the cache is kept again (when `kept`) or a moment later.
  async function visit(name, kept) {
    lines = [];
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.tovrinHeldFirst, null, { timeout: 60000 });
    const png = await page.screenshot({ path: path.join(outDir, name + '.png') });
    const said = lines.map((l) => /first frame took (\d+) images from the art cache and rasterised (\d+)/.exec(l))
      .find((m) => m);
    check(said, `${name}: the game did not say where its first frame's images came from`);
    await page.evaluate(() => window.Module._tovrin_hold(0));
    if (kept)
      await page.waitForFunction(() => window.tovrinArtKept > 0, null, { timeout: 20000 })
        .catch(() => { throw new Error(`${name}: the art cache was not kept in IndexedDB`); });
    else
      await page.waitForTimeout(1000);
    const keptNow = await page.evaluate(() => window.tovrinArtKept || 0);
    await page.goto('about:blank');
    return { png, cached: Number(said[1]), rasterised: Number(said[2]), kept: keptNow };
  }

  const first = await visit('first', true);
  check(first.cached === 0 && first.rasterised > 0,
    `the first visit took ${first.cached} images from a cache and rasterised ${first.rasterised}`);
  const repeat = await visit('repeat', false);
  check(repeat.cached > 0 && repeat.rasterised === 0,
    `the repeat visit took ${repeat.cached} images from the cache and rasterised ${repeat.rasterised}`);
  check(repeat.kept === 0, 'the repeat visit wrote the cache again though it lacked nothing');
  check(repeat.png.equals(first.png), 'the first frame drawn from the cache is not the picture rasterised');

  // Each damage: the title is the same picture, rasterised; the cache is made again and used at the next visit.
  const damages = [
    { name: 'with a changed byte',
      change: (r) => { const b = r.bytes.slice(); b[b.length >> 1] ^= 0x10; return { build: r.build, bytes: new Blob([b]) }; } },
    { name: 'cut short',
      change: (r) => ({ build: r.build, bytes: new Blob([r.bytes.slice(0, r.bytes.length >> 1)]) }) },
    { name: 'of another build', change: (r) => ({ build: 'another', bytes: new Blob([r.bytes]) }) },
    { name: 'that is not a file', change: (r) => ({ build: r.build, bytes: r.bytes }) },
  ];

  for (const d of damages) {
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.tovrinHeldFirst, null, { timeout: 60000 });
    await damageRecord(page, d.change);
    await page.goto('about:blank');
    const damaged = await visit(`damaged (${d.name})`, true);
    check(damaged.cached === 0 && damaged.rasterised > 0,
      `${d.name}: the visit took ${damaged.cached} images from the cache and rasterised ${damaged.rasterised}`);
    check(damaged.png.equals(first.png), `${d.name}: the title is not the picture rasterised`);
    const after = await visit(`after (${d.name})`, false);
    check(after.cached > 0 && after.rasterised === 0 && after.png.equals(first.png),
      `${d.name}: the next visit took ${after.cached} images from the cache made again and rasterised ` +
      `${after.rasterised}`);
    console.log(`ok: a cache ${d.name} is not used, and is made again`);
  }
  console.log(`ok: a repeat visit draws ${repeat.cached} images from the art cache, the same picture`);
}, {
  device: { width: 390, height: 844, scale: 3 },
  after: (e) => {
    if (e) consoleLog.push(String(e.stack || e));
    fs.writeFileSync(path.join(outDir, 'console.log'), consoleLog.join('\n') + '\n');
    if (e) console.error('      screenshots and the page console: ' + outDir);
  },
});
