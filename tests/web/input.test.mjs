// Touch and keyboard on both pages, against the native headless host: a finger dragged over
// the picture steers as the mouse on the same path does, frame for frame (the page's frames
// are stepped by hand); two fingers show the map; End walk ends the walk; Tab moves the focus
// off the canvas and back, Enter on it leaves the title, Space held shows the map, and
// Alt+Enter toggles the browser's full screen.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import {
  atTitle, canvasShot, difference, headlessRun, moveTo, openPage, siteAndBrowser, stepFrames,
  steppedFrames, tap, touch, waitForPicture, waitForStatus,
} from './lib.mjs';

const shared = siteAndBrowser();

const pages = [
  { page: 'index.html', program: 'maze_windowed', cx: 320, cy: 200 },
  { page: 'fullscreen.html', program: 'maze_fullscreen', cx: 320, cy: 240 },
];

// The title is left at frame 10 (the headless clock jumps there while the title waits); the
// browser's pictures are counted from that click on.
const left = 10;
const turn = { x: 200, y: -60, at: 20, back: 25, capture: 30 };

function reference(p) {
  return headlessRun(p.program, `0 move ${p.cx} ${p.cy}
${left} press left
${left} release left
20 capture view
20 press left
25 capture map
`);
}

// The view after the pointer was out at the side for `frames` frames.
const turned = (p, frames) => headlessRun(p.program, `0 move ${p.cx} ${p.cy}
${left} press left
${left} release left
${turn.at} move ${p.cx + turn.x} ${p.cy + turn.y}
${turn.at + frames} move ${p.cx} ${p.cy}
${turn.capture} capture turned
`).picture('turned');

// A touch screen's controls are larger (44 CSS pixels a finger): room for the picture at its
// own size below them.
async function open(p, options = {}) {
  if (options.touch) options = { width: 1000, height: 800, ...options };
  const opened = await openPage(shared.browser, shared.url + p.page, options);
  if (p.page === 'fullscreen.html') await (options.touch ? opened.page.tap('#start') : opened.page.click('#start'));
  await waitForStatus(opened.page, atTitle);
  return opened;
}

// The same path by mouse and by finger. The finger is lifted out at the side, where the
// pointer stays (as a mouse at rest), and comes down again at the centre.
const hands = {
  mouse: {
    leaveTitle: async (page, p) => {
      await moveTo(page, p.cx, p.cy);
      await page.mouse.down();
      await page.mouse.up();
    },
    out: (page, p) => moveTo(page, p.cx + turn.x, p.cy + turn.y),
    back: (page, p) => moveTo(page, p.cx, p.cy),
  },
  touch: {
    leaveTitle: (page, p) => tap(page, p.cx, p.cy),
    out: async (page, p) => {
      await touch(page, 'touchStart', [[p.cx, p.cy]]);
      await touch(page, 'touchMove', [[p.cx + turn.x / 2, p.cy + turn.y / 2]]);
      await touch(page, 'touchMove', [[p.cx + turn.x, p.cy + turn.y]]);
      await touch(page, 'touchEnd', []);
    },
    back: async (page, p) => {
      await touch(page, 'touchStart', [[p.cx, p.cy]]);
      await touch(page, 'touchEnd', []);
    },
  },
};

for (const p of pages) {
  describe(p.page, () => {
    let ref;
    before(() => { ref = reference(p); });

    for (const [name, hand] of Object.entries(hands)) {
      test(`${name}: a drag turns the view as on the headless host, frame for frame`, async () => {
        const { page, errors } = await open(p, { touch: name === 'touch', before: steppedFrames });
        await hand.leaveTitle(page, p);
        await stepFrames(page, 0);  // the first picture of the walk: frame left + 1
        await stepFrames(page, turn.at - left - 1);
        await hand.out(page, p);
        await stepFrames(page, turn.back - turn.at);
        await hand.back(page, p);
        await stepFrames(page, turn.capture - turn.back);
        const shot = await canvasShot(page);
        assert.equal(difference(shot, turned(p, turn.back - turn.at)), null);
        // One frame more or less out at the side is another view.
        for (const frames of [turn.back - turn.at - 1, turn.back - turn.at + 1])
          assert.notEqual(difference(shot, turned(p, frames)), null, `${frames} frames out`);
        assert.deepEqual(errors, []);
        await page.close();
      });
    }

    test('touch: two fingers show the map, End walk ends the walk', async () => {
      const { page, errors } = await open(p, { touch: true });
      await tap(page, p.cx, p.cy);
      assert.equal(await waitForPicture(page, ref.picture('view')), null, 'the walk');
      await touch(page, 'touchStart', [[p.cx, p.cy, 0]]);
      await touch(page, 'touchStart', [[p.cx, p.cy, 0], [p.cx + 100, p.cy + 100, 1]]);
      assert.equal(await waitForPicture(page, ref.picture('map')), null, 'the map with two fingers');
      await touch(page, 'touchEnd', [[p.cx, p.cy, 0]]);
      assert.equal(await waitForPicture(page, ref.picture('view')), null, 'the view with one');
      await touch(page, 'touchEnd', []);
      assert.equal(await page.evaluate(() => !!document.fullscreenElement), p.page === 'fullscreen.html');
      await page.tap('#end');
      await waitForStatus(page, /has ended/);
      assert.deepEqual(errors, []);
      await page.close();
    });

    test('keyboard: Tab moves the focus, Enter leaves the title, Space is the map, Alt+Enter full screen', async () => {
      const { page, errors } = await openPage(shared.browser, shared.url + p.page);
      const focused = () => page.evaluate(() => document.activeElement.id);
      const tabTo = async (id) => {
        for (let i = 0; i < 12 && (await focused()) !== id; ++i) await page.keyboard.press('Tab');
        assert.equal(await focused(), id, 'Tab reaches #' + id);
      };
      if (p.page === 'fullscreen.html') {
        await tabTo('start');
        await page.keyboard.press('Enter');
      }
      await waitForStatus(page, atTitle);
      await tabTo('screen');
      await page.keyboard.press('Enter');
      assert.equal(await waitForPicture(page, ref.picture('view')), null, 'Enter left the title');
      await page.keyboard.down('Space');
      assert.equal(await waitForPicture(page, ref.picture('map')), null, 'the map while Space is held');
      await page.keyboard.up('Space');
      assert.equal(await waitForPicture(page, ref.picture('view')), null, 'the view again');

      // While the program runs, Tab leaves the canvas and Shift+Tab comes back to it.
      await page.keyboard.press('Tab');
      assert.notEqual(await focused(), 'screen');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.equal(await focused(), 'screen');

      const fullscreen = () => page.evaluate(() => document.fullscreenElement?.id ?? null);
      const altEnter = async () => {
        await page.keyboard.down('Alt');
        await page.keyboard.press('Enter');
        await page.keyboard.up('Alt');
      };
      const first = p.page === 'fullscreen.html' ? 'stage' : null;
      assert.equal(await fullscreen(), first);
      for (const want of first ? [null, 'stage'] : ['stage', null]) {
        await altEnter();
        await page.waitForFunction((id) => (document.fullscreenElement?.id ?? null) === id, {}, want);
      }
      // None of these keys reached the program as a key (Tab, Enter and Space would each have
      // set another map scale): the map is still at its first scale.
      await page.keyboard.down('Space');
      assert.equal(await waitForPicture(page, ref.picture('map')), null, 'the map at its first scale');
      await page.keyboard.up('Space');
      assert.deepEqual(errors, []);
      await page.close();
    });
  });
}
