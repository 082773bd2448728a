// The whole screen and every hand, on both pages. Full screen at 1366 x 768 (the common
// laptop) fills: the picture at least 1200 x 750 device pixels (index.html) or 1000 x 750
// (fullscreen.html), in proportion, each pixel a sharp block smoothed only at its edges, and
// the pointer maps through it; "sharp" keeps whole pixels and is remembered; the page in a
// window stays sharp. On every screen of the table no column overflows, every control is in
// view without scrolling its column, and on touch screens every control is at least 44 x 44.
// A finger above or below the picture on a phone steers. The focus ring is for keys only, the
// focus comes back to the picture, and Enter leaves the title on both pages.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import {
  atTitle, canvasBox, canvasPoint, canvasShot, fillCheck, fillFactor, headlessRun, layoutProblems,
  openPage, scaledDifference, siteAndBrowser, sleep, stepFrames, steppedFrames, touch,
  waitForPicture, waitForStatus,
} from './lib.mjs';

const shared = siteAndBrowser();

const pages = [
  { page: 'index.html', program: 'maze_windowed', cx: 320, cy: 200, least: [1200, 750] },
  { page: 'fullscreen.html', program: 'maze_fullscreen', cx: 320, cy: 240, least: [1000, 750] },
];

const laptop = { name: 'a laptop at 1366 x 768', width: 1366, height: 768, ratio: 1 };
const screens = [
  { name: 'a phone', width: 390, height: 844, ratio: 3, touch: true },
  { name: 'a phone turned', width: 844, height: 390, ratio: 3, touch: true },
  { name: 'a laptop at 125%', width: 1536, height: 864, ratio: 1.25 },
  { name: 'a laptop at 150%', width: 1280, height: 720, ratio: 1.5 },
  { name: 'a desktop at 100%', width: 1920, height: 1080, ratio: 1 },
  laptop,
];

const view = (p) => headlessRun(p.program, `0 move ${p.cx} ${p.cy}\n10 press left\n10 release left\n20 capture view\n`)
  .picture('view');

// To the title, in full screen.
async function fullScreenTitle(p, options) {
  const opened = await openPage(shared.browser, shared.url + p.page, options);
  const { page } = opened;
  if (p.page === 'fullscreen.html') {
    await (options.touch ? page.tap('#start') : page.click('#start'));
  } else {
    await waitForStatus(page, atTitle);
    await page.click('#fullscreen');
  }
  await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
  await waitForStatus(page, atTitle);
  return opened;
}

for (const p of pages) {
  describe(p.page, () => {
    let walk;
    before(() => { walk = view(p); });

    test('full screen at 1366 x 768 fills the screen, sharp inside each pixel\'s block', async () => {
      const { page, errors } = await fullScreenTitle(p, { width: 1366, height: 768, fit: null });
      assert.equal(await page.$eval('#fit', (s) => s.value), 'fill', 'fill unless chosen otherwise');
      // The middle of the picture's centre pixel starts the walk straight ahead: the pointer
      // maps back through the filled picture.
      const [x, y] = await canvasPoint(page, p.cx, p.cy);
      await page.mouse.click(x, y);
      await waitForStatus(page, /^Walking\.$/);
      let check;
      for (let i = 0; i < 50 && (!check || check.problem); ++i) {
        await sleep(100);
        check = await fillCheck(page, walk);
      }
      assert.equal(check.problem, null);
      const [, , w, h] = check.rect;
      console.log(`${p.page} in full screen: ${w} x ${h} device pixels, ${check.exact} inside the ` +
                  `blocks, ${check.mixed} mixed at their edges`);
      assert.ok(w >= p.least[0] && h >= p.least[1], `${w} x ${h}: at least ${p.least.join(' x ')}`);
      assert.ok(Math.abs(w * walk.height - h * walk.width) <= walk.width, 'in proportion');
      assert.ok(check.exact > 0 && check.mixed > 0, 'sharp blocks, smoothed at their edges');
      assert.equal(await fillFactor(page), 2, 'from twice the size');

      // "sharp": whole pixels, and the page keeps the choice.
      await page.select('#fit', 'sharp');
      assert.equal(await waitForPicture(page, walk), null, 'whole device pixels');
      assert.equal((await canvasShot(page)).factor, 1);
      await page.reload({ waitUntil: 'load' });
      assert.equal(await page.$eval('#fit', (s) => s.value), 'sharp', 'remembered');
      // Fill again; the page in a window keeps whole pixels all the same.
      await page.select('#fit', 'fill');
      if (p.page === 'index.html') {
        await waitForStatus(page, atTitle);
        const [cx, cy] = await canvasPoint(page, p.cx, p.cy);
        await page.mouse.click(cx, cy);
        assert.equal(await waitForPicture(page, walk), null, 'sharp in a window');
      }
      assert.deepEqual(errors, []);
      await page.close();
    });

    for (const s of screens) {
      for (const full of [false, true]) {
        test(`${s.name}${full ? ', full screen' : ''}: no column overflows, every control in view` +
             `${s.touch ? ', at least 44 x 44' : ''}`, async () => {
          const options = { width: s.width, height: s.height, ratio: s.ratio, touch: s.touch };
          const { page, errors } = full ? await fullScreenTitle(p, options)
                                        : await openPage(shared.browser, shared.url + p.page, options);
          if (!full && p.page === 'index.html') await waitForStatus(page, atTitle);
          // As after a recorded walk, with both files offered, and with a long status line.
          await page.evaluate(() => {
            for (const id of ['save-gif', 'save-recording']) {
              const a = document.getElementById(id);
              a.href = '#';
              a.hidden = false;
            }
          });
          await sleep(100);
          const found = await layoutProblems(page);
          assert.deepEqual(found.problems, []);
          assert.ok(found.sizes.length >= 4, JSON.stringify(found.sizes));
          if (s.touch) {
            const small = found.sizes.filter(([, w, h]) => w < 43.5 || h < 43.5);
            assert.deepEqual(small, [], 'controls smaller than 44 x 44');
          }
          assert.deepEqual(errors, []);
          await page.close();
        });
      }
    }
  });
}

test('a finger above or below the picture on a phone steers, as at the picture\'s edge', async () => {
  const p = pages[0];
  const left = 10;
  const reference = headlessRun(p.program, `0 move 320 200
${left} press left
${left} release left
20 move 320 0
25 move 320 200
30 capture above
40 move 320 399
44 move 320 200
50 capture below
`);
  const { page, errors } = await openPage(shared.browser, shared.url + p.page,
                                          { width: 390, height: 844, ratio: 3, touch: true, before: steppedFrames });
  await waitForStatus(page, atTitle);
  const b = await canvasBox(page);
  assert.ok(b.y - b.free.y > 20 && b.free.y + b.free.h - (b.y + b.h) > 20, 'black above and below the picture');
  const fingerAt = async (x, y) => {
    await touch(page, 'touchStart', [[x, y]]);
    await touch(page, 'touchEnd', []);
  };
  await fingerAt(320, 200);  // the tap that leaves the title
  await stepFrames(page, 0);
  await stepFrames(page, 20 - left - 1);
  // Above the picture, in the black: the pointer at its top edge.
  const above = (b.free.y + b.y) / 2;
  await fingerAt(320, (above - b.y) * b.ch / b.h);
  await stepFrames(page, 5);
  await fingerAt(320, 200);
  await stepFrames(page, 5);
  assert.equal(await scaledDifference(page, reference.picture('above')), null, 'a finger above the picture');
  await stepFrames(page, 10);
  const below = (b.y + b.h + b.free.y + b.free.h) / 2;
  await fingerAt(320, (below - b.y) * b.ch / b.h);
  await stepFrames(page, 4);
  await fingerAt(320, 200);
  await stepFrames(page, 6);
  assert.equal(await scaledDifference(page, reference.picture('below')), null, 'a finger below the picture');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the focus ring is for keys only; the focus comes back to the picture; Enter leaves the title', async () => {
  const ring = (page) => page.evaluate(() => [document.activeElement.id,
                                               document.activeElement.matches(':focus-visible')]);
  const { page, errors } = await openPage(shared.browser, shared.url + 'index.html');
  await waitForStatus(page, atTitle);
  const [x, y] = await canvasPoint(page, 320, 200);
  await page.mouse.click(x, y);
  await waitForStatus(page, /^Walking\.$/);
  assert.deepEqual(await ring(page), ['screen', false], 'a click: the focus, no ring');
  await page.click('#end');
  await waitForStatus(page, /has ended/);
  assert.deepEqual(await ring(page), ['screen', false], 'after End walk');
  await page.focus('#again');
  await page.keyboard.press('Enter');
  await waitForStatus(page, atTitle);
  assert.deepEqual(await ring(page), ['screen', true], 'after Walk again by key: the ring');
  await page.keyboard.press('Enter');
  await waitForStatus(page, /^Walking\.$/);
  await page.close();

  // The full-screen page: Enter on the picture starts, and Enter leaves its title.
  const full = await openPage(shared.browser, shared.url + 'fullscreen.html');
  for (let i = 0; i < 12 && (await full.page.evaluate(() => document.activeElement.id)) !== 'screen'; ++i)
    await full.page.keyboard.press('Tab');
  await full.page.keyboard.press('Enter');
  await waitForStatus(full.page, atTitle);
  await full.page.keyboard.press('Enter');
  await waitForStatus(full.page, /^Walking\.$/);
  assert.deepEqual(errors, []);
  assert.deepEqual(full.errors, []);
  await full.page.close();
});
