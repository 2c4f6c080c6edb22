// A replay in the page's address opens the viewer: the page at "#replay=" and a replay in base64url plays it
// in the browser, to the end the native build verified, with the viewer's bar and no game input.
//   node replay_link_test.mjs BUILD_WEB_DIR REPLAY_FILE TURN
import fs from 'node:fs';
import { runTest } from './browser.mjs';

const [buildDir, replayFile, turn] = process.argv.slice(2);
if (!buildDir || !replayFile || !turn) {
  console.error('usage: node replay_link_test.mjs BUILD_WEB_DIR REPLAY_FILE TURN');
  process.exit(2);
}
const link = fs.readFileSync(replayFile).toString('base64url');

await runTest(buildDir, async ({ server, page }) => {
  await page.goto(`${server.url}#replay=${link}`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.tovrinFirstFrameMs !== undefined, null, { timeout: 60000 });
  const report = async () => {
    const text = await page.evaluate(() => {
      const M = window.Module;
      return M && M._tovrin_report ? M.UTF8ToString(M._tovrin_report()) : '';
    });
    return text ? JSON.parse(text) : null;
  };
  // The viewer's bar shows and the replay plays on its own; at x1 a game of a few thousand frames takes its
  // length in real time, so it is hurried with the speed button (x8) as a viewer would.
  const end = Date.now() + 90000;
  let r = null, clicked = 0;
  while (Date.now() < end) {
    r = await report();
    if (r && r.state.replay && r.state.replay.progress >= 1) break;
    if (r && r.buttons.ReplaySpeedButton && clicked < 3) {
      const [x, y] = r.buttons.ReplaySpeedButton;
      const box = await page.evaluate(() => {
        const c = document.querySelector('canvas').getBoundingClientRect();
        return [c.left, c.top, c.width, c.height];
      });
      // Screen pixels (origin bottom left) to the page's CSS pixels, through the letterbox.
      const scale = Math.min(box[2] / r.screen[0], box[3] / r.screen[1]);
      const left = box[0] + (box[2] - r.screen[0] * scale) / 2, top = box[1] + (box[3] - r.screen[1] * scale) / 2;
      await page.mouse.click(left + x * scale, top + (r.screen[1] - y) * scale);
      ++clicked;
    }
    await new Promise((done) => setTimeout(done, 250));
  }
  if (!r || !r.state.replay || r.state.replay.progress < 1)
    throw new Error(`the replay did not play to its end: ${JSON.stringify(r && r.state.replay)}`);
  if (r.state.replay.speed !== 8) throw new Error(`the speed button did not reach x8: ${r.state.replay.speed}`);
  if (String(r.state.turn) !== turn || !r.state.screens.gameOver)
    throw new Error(`the replay ended at turn ${r.state.turn} (game over ${r.state.screens.gameOver}), not ${turn}`);
  console.log(`the link opened the viewer and played the replay to turn ${r.state.turn} at x${r.state.replay.speed}`);
});
