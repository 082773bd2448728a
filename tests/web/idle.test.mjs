// A page that waits uses almost no processor time: at the title (the program waits for input)
// and hidden (no animation frames, so no presents). The main thread's busy time comes from
// Chromium's own task accounting; the renderer processes' time from /proc, for the record.
// And the full-screen page loses its surfaces with the page and walks on, whole, when it
// comes back.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { test } from 'node:test';
import {
  atTitle, canvasShot, difference, headlessRun, moveTo, openPage, siteAndBrowser, sleep, waitForPicture,
  waitForStatus,
} from './lib.mjs';

// A waiting page may keep its main thread busy for at most this share of the time. A page
// that spins keeps it near 1; one that polls on a zero timer (250 wake-ups a second) at about
// 0.025; a waiting one measured 0.000-0.001.
const idleShare = 0.01;
const windowMs = 3000;

const shared = siteAndBrowser();

const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' })) || 100;

// The browser's renderer processes (the page's own among them).
function rendererPids(browserPid) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(Number(name), ppid);
    } catch { /* gone meanwhile */ }
  }
  const ours = (pid) => {
    for (let p = pid, depth = 0; p > 1 && depth < 10; p = children.get(p) ?? 0, ++depth)
      if (p === browserPid) return true;
    return false;
  };
  return [...children.keys()].filter((pid) => {
    if (!ours(pid)) return false;
    try {
      return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
    } catch { return false; }
  });
}

function cpuSeconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(f[11]) + Number(f[12]);  // utime, stime
    } catch { /* gone meanwhile */ }
  }
  return ticks / ticksPerSecond;
}

// Main-thread busy share and renderer processor share over a few seconds.
async function measure(page, label) {
  const pids = rendererPids(shared.browser.process().pid);
  const m0 = await page.metrics();
  const c0 = cpuSeconds(pids);
  const t0 = Date.now();
  await sleep(windowMs);
  const m1 = await page.metrics();
  const c1 = cpuSeconds(pids);
  const seconds = (Date.now() - t0) / 1000;
  const main = (m1.TaskDuration - m0.TaskDuration) / seconds;
  const renderers = (c1 - c0) / seconds;
  console.log(`${label}: main thread busy ${(100 * main).toFixed(1)}%, ` +
              `renderer processes ${(100 * renderers).toFixed(1)}% of a core`);
  return { main, renderers };
}

test('the page waiting at the title, walking, and hidden', async () => {
  const ref = headlessRun('maze_windowed', '0 move 320 200\n10 capture title\n');
  const { page, errors } = await openPage(shared.browser, shared.url + 'index.html');
  await waitForStatus(page, atTitle);
  await moveTo(page, 320, 200);
  assert.equal(await waitForPicture(page, ref.picture('title')), null);
  await sleep(1500);  // the compiler's background tier-up of the fresh module settles
  const title = await measure(page, 'at the title');
  assert.ok(title.main < idleShare, `the title keeps the main thread ${title.main} busy`);

  // Walking (turning on the spot), for comparison.
  await page.mouse.down();
  await page.mouse.up();
  await moveTo(page, 600, 200);
  await measure(page, 'walking');

  // Hidden behind another tab while walking: no frames, no presents.
  const other = await shared.browser.newPage();
  await other.bringToFront();
  assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
  await sleep(200);
  const hidden = await measure(page, 'hidden while walking');
  assert.ok(hidden.main < idleShare, `the hidden page keeps the main thread ${hidden.main} busy`);
  await other.close();
  await page.bringToFront();
  await page.close();
  assert.deepEqual(errors, []);
});

test('the full-screen page loses its surfaces with the page and walks on whole', async () => {
  const ref = headlessRun('maze_fullscreen', `0 move 320 240
10 press left
11 release left
20 capture view
`);
  const view = ref.picture('view');
  // The work screen is rows 40 to 439 of the 640 x 480 picture; the rest stays black.
  const rows = (pic, from, to) => pic.rgb.subarray(from * 640, to * 640);
  assert.ok(rows(view, 0, 40).every((v) => v === 0) && rows(view, 440, 480).every((v) => v === 0));
  assert.ok(rows(view, 40, 440).some((v) => v !== 0));

  // Room for the whole 640 x 480 picture in the page, where it is while the page is away.
  const { page, errors } = await openPage(shared.browser, shared.url + 'fullscreen.html',
                                          { width: 1000, height: 800 });
  await page.click('#start');
  await waitForStatus(page, atTitle);
  assert.equal(await page.evaluate(() => !!document.fullscreenElement), true, 'browser full screen');
  await moveTo(page, 320, 240);
  await sleep(1500);
  // Its title waits for a left click without spinning too.
  const title = await measure(page, 'full screen, at the title');
  assert.ok(title.main < idleShare, `the title keeps the main thread ${title.main} busy`);
  await page.mouse.down();
  await page.mouse.up();
  assert.equal(await waitForPicture(page, view), null, 'the walk');

  const other = await shared.browser.newPage();
  await other.bringToFront();
  assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
  await sleep(300);
  // What the canvas holds while the page is away: not the walk (the desktop was given back).
  const away = await page.$eval('#screen', (c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const rgb = new Array(c.width * c.height);
    for (let i = 0; i < rgb.length; ++i) rgb[i] = (d[4 * i] << 16) | (d[4 * i + 1] << 8) | d[4 * i + 2];
    return { width: c.width, height: c.height, rgb };
  });
  assert.notEqual(difference(away, view), null, 'the surfaces were lost');
  await other.close();
  await page.bringToFront();
  assert.equal(await waitForPicture(page, view), null, 'the walk, whole again');
  const shot = await canvasShot(page);
  assert.deepEqual([shot.width, shot.height], [640, 480]);
  assert.deepEqual(errors, []);
  await page.close();
});
