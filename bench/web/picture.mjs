// Compares the pictures two builds' frame benchmark pages (bench/web/frame_bench.cpp) leave in their target
// after the timed frames: for each scene (real, stand-in) and renderer (WebGL, software), it loads the page of
// each build in headless chromium, reads the 1080x1920 target back whole and says how many pixels differ, and
// by how much at most. A change to the drawing that must not change the picture leaves 0 differing. With an
// output folder, each picture is also saved there as a PNG (the file tool shows them), named by build number,
// scene and renderer.
//
//   node bench/web/picture.mjs BUILD_WEB_DIR OTHER_BUILD_WEB_DIR [OUT_DIR] [FRAMES]      (FRAMES: 300)
// Needs make web and scripts/install-web-test-deps.sh first. Exits 1 when a picture differs.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

import { launch, serve } from '../../tests/web/browser.mjs';

const files = ['frame_bench.html', 'tovrin_frame_bench.js', 'tovrin_frame_bench.wasm', 'tovrin_frame_bench.data'];

/// The target's picture the page of the build served at `url` leaves after `frames` timed frames of `scene`:
/// { width, height, argb (a Buffer of 4 bytes a pixel, in the target's ARGB8888 order) }.
async function pictureOf(url, scene, software, frames) {
  const browser = await launch();
  try {
    const page = browser.context.pages()[0] || (await browser.context.newPage());
    await page.goto(`${url}frame_bench.html?scene=${scene}&frames=${frames}${software ? '&software' : ''}`);
    await page.waitForFunction(() => window.tovrinBench !== undefined, null, { timeout: 300000 });
    const text = await page.evaluate(() => window.tovrinBenchPicture || '');
    if (!text) throw new Error('the page gave no picture (a build from before the page read it back?)');
    const argb = Buffer.from(text, 'base64');
    const width = 1080, height = 1920;
    if (argb.length !== width * height * 4) throw new Error(`a picture of ${argb.length} bytes, not 1080x1920`);
    return { width, height, argb };
  } finally {
    await browser.close();
  }
}

// A PNG of an ARGB8888 picture (each pixel a little-endian 32-bit word: bytes B, G, R, A).
function png({ width, height, argb }) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'ascii');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
  };
  const raw = Buffer.alloc(height * (1 + width * 4));
  for (let y = 0; y < height; ++y) {
    const row = y * (1 + width * 4);
    raw[row] = 0; // no filter
    for (let x = 0; x < width; ++x) {
      const s = (y * width + x) * 4, d = row + 1 + x * 4;
      raw[d] = argb[s + 2];
      raw[d + 1] = argb[s + 1];
      raw[d + 2] = argb[s];
      raw[d + 3] = argb[s + 3];
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

/// How many pixels of two pictures differ, and the largest difference of a channel among them.
function difference(a, b) {
  let pixels = 0, most = 0;
  for (let i = 0; i < a.argb.length; i += 4) {
    let d = 0;
    for (let k = 0; k < 4; ++k) d = Math.max(d, Math.abs(a.argb[i + k] - b.argb[i + k]));
    if (d > 0) ++pixels;
    most = Math.max(most, d);
  }
  return { pixels, most };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [one, other, out] = process.argv.slice(2, 5);
  const frames = Number(process.argv[5] || 300);
  if (!one || !other || !Number.isInteger(frames) || frames < 1 || frames > 100000) {
    console.error('picture: usage: node bench/web/picture.mjs BUILD_WEB_DIR OTHER_BUILD_WEB_DIR [OUT_DIR] ' +
      '[FRAMES, 1 to 100000]');
    process.exit(2);
  }
  if (out) fs.mkdirSync(out, { recursive: true });
  const servers = [await serve(one, files), await serve(other, files)];
  let differ = false;
  try {
    for (const scene of ['real', 'stand-in'])
      for (const software of [false, true]) {
        const pictures = [];
        for (let b = 0; b < 2; ++b) {
          pictures.push(await pictureOf(servers[b].url, scene, software, frames));
          if (out)
            fs.writeFileSync(path.join(out, `${b + 1}-${scene}-${software ? 'software' : 'webgl'}.png`),
              png(pictures[b]));
        }
        const d = difference(pictures[0], pictures[1]);
        differ ||= d.pixels > 0;
        console.log(`${scene} scene, ${software ? 'software' : 'WebGL'}, after ${frames} frames: ` +
          `${d.pixels} of ${1080 * 1920} pixels differ` + (d.pixels ? ` (by at most ${d.most} of 255)` : ''));
      }
  } finally {
    for (const s of servers) s.close();
  }
  process.exit(differ ? 1 : 0);
}
