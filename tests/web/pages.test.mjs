// Both pages in Chromium against the native headless host: the same states give the same
// pictures, pixel for pixel; the pointer steers, the keys set the map's scale, the right button
// ends the walk and it can be walked again without reloading; a message box waits for its OK.
// This Chromium runs the build for WebAssembly SIMD; a browser without it (here one whose
// WebAssembly.validate refuses the page's SIMD module) runs the plain build, with the same
// pictures.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import {
  atTitle, canvasPoint, canvasShot, difference, frames, headlessRun, moveTo, openPage,
  siteAndBrowser, waitForPicture, waitForStatus,
} from './lib.mjs';

const shared = siteAndBrowser();

const pages = [
  { page: 'index.html', program: 'maze_windowed', cx: 320, cy: 200, size: [640, 400] },
  { page: 'fullscreen.html', program: 'maze_fullscreen', cx: 320, cy: 240, size: [640, 480] },
];

function reference(p) {
  return headlessRun(p.program, `0 move ${p.cx} ${p.cy}
10 capture title
10 press left
11 release left
20 capture view
20 press left
25 capture map
${[0, 1, 2, 3, 4, 5, 6, 7].map((n) => `${26 + 2 * n} key ${n}\n${27 + 2 * n} capture map${n}\n`).join('')}45 release left
`);
}

// The .wasm files a page loads, by name.
function wasmLoaded(page) {
  const names = [];
  page.on('request', (r) => {
    const name = new URL(r.url()).pathname.split('/').pop();
    if (name.endsWith('.wasm')) names.push(name);
  });
  return names;
}

// A browser without WebAssembly SIMD: validating a module with a v128.const fails there.
async function withoutSimd(page) {
  await page.evaluateOnNewDocument(() => {
    const validate = WebAssembly.validate;
    WebAssembly.validate = (bytes) => {
      const b = new Uint8Array(bytes);
      return b.some((v, i) => v === 0xfd && b[i + 1] === 0x0c) ? false : validate(bytes);
    };
  });
}

async function startPage(p, options) {
  const opened = await openPage(shared.browser, shared.url + p.page, options);
  if (p.page === 'fullscreen.html') await opened.page.click('#start');
  await waitForStatus(opened.page, atTitle);
  return opened;
}

async function click(page, x, y, button = 'left') {
  await moveTo(page, x, y);
  await page.mouse.down({ button });
  await page.mouse.up({ button });
}

for (const p of pages) {
  describe(p.page, () => {
    let ref;
    before(() => { ref = reference(p); });

    for (const simd of [true, false]) {
      const build = simd ? 'the SIMD build' : 'the plain build';
      test(`title, 3D view and map equal the headless captures: ${build}`, async () => {
        let loaded = [];
        const { page, errors } = await startPage(p, {
          before: async (pg) => {
            loaded = wasmLoaded(pg);
            if (!simd) await withoutSimd(pg);
          },
        });
        assert.deepEqual(loaded, [p.program + (simd ? '.simd.wasm' : '.wasm')]);
        await moveTo(page, p.cx, p.cy);
        assert.equal(await waitForPicture(page, ref.picture('title')), null, 'title');
        await click(page, p.cx, p.cy);
        assert.equal(await waitForPicture(page, ref.picture('view')), null, '3D view');
        await page.mouse.down();
        assert.equal(await waitForPicture(page, ref.picture('map')), null, 'map, left button held');
        // Keys 0 to 7 set the map's scale: each its own picture, as on the headless host.
        for (let n = 0; n < 8; ++n) {
          await page.keyboard.press(String(n));
          assert.equal(await waitForPicture(page, ref.picture('map' + n)), null, 'map at scale ' + n);
          if (n > 0) assert.notEqual(difference(ref.picture('map' + n), ref.picture('map' + (n - 1))), null);
        }
        await page.mouse.up();
        assert.equal(await waitForPicture(page, ref.picture('view')), null, 'back to the view');
        const shot = await canvasShot(page);
        assert.deepEqual([shot.width, shot.height], p.size);
        assert.deepEqual(errors, []);
        await page.close();
      });
    }

    test('the pointer steers, a wall stops the walker, the right button ends the walk', async () => {
      const { page, errors } = await startPage(p);
      await moveTo(page, p.cx, p.cy);
      assert.equal(await waitForPicture(page, ref.picture('title')), null);
      await click(page, p.cx, p.cy);
      const start = ref.picture('view');
      assert.equal(await waitForPicture(page, start), null);
      await waitForStatus(page, /^Walking\.$/);

      // Right of the centre turns: the view changes, as it does on the headless host.
      const turned = headlessRun(p.program, `0 move ${p.cx} ${p.cy}
10 press left
11 release left
15 move ${p.cx + 200} ${p.cy}
30 capture turned
`);
      assert.notEqual(difference(turned.picture('turned'), start), null);
      await moveTo(page, p.cx + 200, p.cy);
      await frames(page, 15);
      await moveTo(page, p.cx, p.cy);
      await frames(page, 2);
      const afterTurn = await canvasShot(page);
      assert.notEqual(difference(afterTurn, start), null, 'turning changed the view');

      // Above the centre moves forwards until a wall stops the walker: the view changes, then
      // stays as it is while the pointer still asks for more.
      await moveTo(page, p.cx, 0);
      await frames(page, 10);
      assert.notEqual(difference(await canvasShot(page), afterTurn), null, 'moving changed the view');
      let still = null;
      for (let i = 0; i < 40 && !still; ++i) {
        const a = await canvasShot(page);
        await frames(page, 20);
        const b = await canvasShot(page);
        if (!difference(a, b)) still = b;
      }
      assert.ok(still, 'a wall stopped the walker');

      // The right button ends the walk and the page says so.
      await page.mouse.down({ button: 'right' });
      await page.mouse.up({ button: 'right' });
      await waitForStatus(page, /has ended/);
      assert.equal(await page.$eval('#again', (e) => e.hidden), false);

      // Walking again, without reloading, starts at the title again and walks.
      await page.click('#again');
      await waitForStatus(page, atTitle);
      await moveTo(page, p.cx, p.cy);
      assert.equal(await waitForPicture(page, ref.picture('title')), null, 'title again');
      await click(page, p.cx, p.cy);
      assert.equal(await waitForPicture(page, start), null, 'the start view again');

      // Closing the window ends the walk too (out of the browser's full screen, where the
      // page's own buttons are).
      await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
      await page.click('#close');
      await waitForStatus(page, /has ended/);
      assert.deepEqual(errors, []);
      await page.close();
    });
  });
}

test('the picture scales by the largest whole factor, each pixel a whole square', async () => {
  const { page, errors } = await startPage(pages[0], { width: 1400, height: 1000 });
  const ref = reference(pages[0]);
  await moveTo(page, 320, 200);
  assert.equal(await waitForPicture(page, ref.picture('title')), null);
  const shot = await canvasShot(page);
  assert.equal(shot.factor, 2);
  assert.equal(await page.$eval('#screen', (c) => getComputedStyle(c).imageRendering), 'pixelated');
  // Page pixels map back to desktop pixels: held at the centre, the walker stays put, and a
  // pointer right of the centre turns it.
  await click(page, 320, 200);
  assert.equal(await waitForPicture(page, ref.picture('view')), null, 'the start view at factor 2');
  await moveTo(page, 420, 200);
  await frames(page, 5);
  assert.notEqual(difference(await canvasShot(page), ref.picture('view')), null, 'turned');
  // A real right click on the canvas: its context menu is cancelled (and the walk ends).
  await page.evaluate(() => {
    window.contextMenus = [];
    document.addEventListener('contextmenu', (e) => window.contextMenus.push(e.defaultPrevented));
  });
  await click(page, 320, 200, 'right');
  await page.waitForFunction(() => window.contextMenus.length > 0);
  assert.deepEqual(await page.evaluate(() => window.contextMenus), [true]);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a message box is a dialog over the canvas that the program waits on until OK', async () => {
  const { page, errors } = await openPage(shared.browser, shared.url + 'fullscreen.html?depth=16');
  await page.click('#start');
  await page.waitForSelector('#box[open]');
  assert.equal(await page.$eval('#box-caption', (e) => e.textContent), 'Wrong Display Mode');
  assert.equal(await page.$eval('#box-text', (e) => e.textContent), 'Please, switch to 256 colors mode.');
  await frames(page, 30);
  assert.equal(await page.$eval('#again', (e) => e.hidden), true, 'the program waits for the OK');
  await page.click('#box button');
  await waitForStatus(page, /has ended/);
  assert.deepEqual(errors, []);
  await page.close();
});

// Unpaced, the walk presents as fast as it can and must still give the page its turn: a page
// that never got it back would answer nothing, so each step gives up after a while.
test('unpaced (?refresh=0), the page stays alive: a right click ends the walk', async () => {
  const { page, errors } = await openPage(shared.browser, shared.url + 'index.html?refresh=0');
  const within = async (what, promise) => {
    let timer;
    const late = new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error(what + ': the page did not answer')), 10000);
    });
    try {
      return await Promise.race([promise, late]);
    } finally {
      clearTimeout(timer);
    }
  };
  await waitForStatus(page, atTitle);
  const ref = reference(pages[0]);
  const [x, y] = await canvasPoint(page, 320, 200);
  await within('move', page.mouse.move(x, y));
  assert.equal(await within('the title', waitForPicture(page, ref.picture('title'))), null);
  await within('left click', page.mouse.click(x, y));
  assert.equal(await within('the walk', waitForPicture(page, ref.picture('view'))), null);
  await within('right click', page.mouse.click(x, y, { button: 'right' }));
  await within('the end of the walk', waitForStatus(page, /^The walk has ended\.$/));
  assert.deepEqual(errors, []);
  await page.close();
});
