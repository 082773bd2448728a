// The picture on every screen: both pages at the title on a phone (turned, too), laptops at
// 125% and 150% and a desktop at 100%. Below a device pixel ratio of 2 the screenshot shows
// every picture pixel as the same whole square of device pixels, the largest that fits; from 2
// up the whole picture fills at least 90% of the width or the height free for it. Either way it
// is wholly on the screen and equals the headless host's capture.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import {
  atTitle, canvasBox, canvasShot, headlessRun, openPage, scaledDifference, siteAndBrowser,
  waitForPicture, waitForStatus,
} from './lib.mjs';

const shared = siteAndBrowser();

const pages = [
  { page: 'index.html', program: 'maze_windowed' },
  { page: 'fullscreen.html', program: 'maze_fullscreen' },
];

const screens = [
  { name: 'a phone', width: 390, height: 844, ratio: 3, touch: true, turned: true },
  { name: 'a laptop at 125%', width: 1536, height: 864, ratio: 1.25 },
  { name: 'a laptop at 150%', width: 1280, height: 720, ratio: 1.5 },
  { name: 'a desktop at 100%', width: 1920, height: 1080, ratio: 1 },
];

// The picture as the screen shows it, in its free space.
async function fits(page, s, title, where) {
  const differ = s.ratio < 2 ? undefined : scaledDifference;
  assert.equal(await waitForPicture(page, title, 10000, differ), null, 'the title ' + where);
  const b = await canvasBox(page);
  const inside = (lo, size, freeLo, freeSize) =>
    lo >= freeLo - 0.05 && lo + size <= freeLo + freeSize + 0.05;
  assert.ok(inside(b.x, b.w, b.free.x, b.free.w) && inside(b.y, b.h, b.free.y, b.free.h) &&
            inside(b.x, b.w, 0, b.view[0]) && inside(b.y, b.h, 0, b.view[1]),
            `the canvas ${JSON.stringify(b)} in its space ${where}`);
  if (s.ratio < 2) {
    const f = (await canvasShot(page)).factor;
    assert.ok((f + 1) * b.cw > b.free.w * b.ratio || (f + 1) * b.ch > b.free.h * b.ratio,
              `factor ${f} is the largest that fits ${where}`);
  } else {
    assert.ok(b.w >= 0.9 * b.free.w || b.h >= 0.9 * b.free.h, `as large as fits ${where}: ${JSON.stringify(b)}`);
    assert.ok(Math.abs(b.w * b.ch - b.h * b.cw) <= b.cw / b.ratio, `in proportion ${where}`);
  }
}

for (const p of pages) {
  describe(p.page, () => {
    let title;
    before(() => { title = headlessRun(p.program, '10 capture title\n').picture('title'); });
    for (const s of screens) {
      test(`${s.name}: ${s.width} x ${s.height} at ratio ${s.ratio}`, async () => {
        const view = { width: s.width, height: s.height, ratio: s.ratio, touch: s.touch };
        const { page, errors } = await openPage(shared.browser, shared.url + p.page, view);
        if (p.page === 'fullscreen.html') {
          await (s.touch ? page.tap('#start') : page.click('#start'));
          await page.waitForFunction(() => !!document.fullscreenElement);
        }
        await waitForStatus(page, atTitle);
        await fits(page, s, title, 'as the page opened');
        if (s.turned) {
          await page.setViewport({ ...view, deviceScaleFactor: s.ratio, hasTouch: s.touch,
                                   isMobile: s.touch, width: s.height, height: s.width });
          await fits(page, s, title, 'turned sideways');
        }
        assert.deepEqual(errors, []);
        await page.close();
      });
    }
  });
}
