// The page's Save as video: a walk recorded with Record (the GIF and, beside it, the canvas
// through the browser's MediaRecorder) saves a video that FFmpeg's tools decode, lasting as
// long as the page's GIF of the same stretch to within 2%.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { atTitle, moveTo, openPage, scratchDir, siteAndBrowser, sleep, waitForStatus } from './lib.mjs';

const shared = siteAndBrowser();

async function saved(dir, pattern, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const names = fs.readdirSync(dir);
    const found = names.find((n) => pattern.test(n));
    if (found && !names.some((n) => n.endsWith('.crdownload'))) return path.join(dir, found);
    await sleep(100);
  }
  throw new Error(`${pattern} was not saved`);
}

function seconds(command) {
  const r = spawnSync(command[0], command.slice(1), { encoding: 'utf8', timeout: 60000 });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout;
}

// One walk recorded with Record: the saved video's and GIF's lengths in seconds.
async function recordWalk() {
  const { page, errors } = await openPage(shared.browser, shared.url + 'index.html');
  await waitForStatus(page, atTitle);
  // The kinds video.js asks the browser for.
  const kind = await page.evaluate(() => typeof MediaRecorder !== 'undefined' &&
    ['video/mp4', 'video/webm'].some((type) => MediaRecorder.isTypeSupported(type)));
  assert.ok(kind, 'this Chromium records no video from a canvas');
  await page.click('#record');
  await moveTo(page, 320, 200);
  await page.mouse.down();
  await page.mouse.up();
  for (let i = 0; i < 180; ++i) {
    await moveTo(page, Math.round(320 + 200 * Math.sin(i / 30)), 150);
    await sleep(16);
  }
  await page.mouse.down({ button: 'right' });
  await page.mouse.up({ button: 'right' });
  await waitForStatus(page, /has ended/);
  await page.waitForSelector('#save-video:not([hidden])', { timeout: 20000 });
  const dir = scratchDir('video');
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  await page.click('#save-gif');
  await page.click('#save-video');
  const gif = await saved(dir, /^korvath-walk\.gif$/);
  const video = await saved(dir, /^korvath-walk\.(mp4|webm)$/);
  // The GIF's length: its delays. The video's: its last frame's end, decoded.
  const delays = seconds(['identify', '-format', '%T\n', gif]).trim().split('\n').map(Number);
  const gifSeconds = delays.reduce((a, b) => a + b, 0) / 100;
  const frames = seconds(['ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries',
                          'frame=pts_time,duration_time', '-of', 'csv=p=0', video])
    .trim().split('\n').map((l) => l.split(',').map(Number));
  const [lastPts, lastDuration] = frames[frames.length - 1];
  const videoSeconds = lastPts - frames[0][0] + (Number.isFinite(lastDuration) ? lastDuration : 1 / 60);
  console.log(`the page's ${path.extname(video)} of ${fs.statSync(video).size} bytes, ${frames.length} frames, ` +
              `${videoSeconds.toFixed(3)} s; its GIF ${fs.statSync(gif).size} bytes, ${gifSeconds.toFixed(3)} s`);
  assert.ok(frames.length > 60, `${frames.length} frames`);
  assert.deepEqual(errors, []);
  fs.rmSync(dir, { recursive: true, force: true });
  await page.close();
  return { videoSeconds, gifSeconds };
}

test('Save as video: a video that decodes, as long as the GIF of the same walk', async () => {
  // The video runs on the browser's clock and the GIF on the walk's, which a loaded machine
  // can set a few per cent apart for one walk: up to three walks, one of them within 2%.
  let last = null;
  for (let attempt = 0; attempt < 3; ++attempt) {
    last = await recordWalk();
    if (Math.abs(last.videoSeconds - last.gifSeconds) <= 0.02 * last.gifSeconds) return;
  }
  assert.fail(`the video lasts ${last.videoSeconds} s, the GIF ${last.gifSeconds} s`);
});
