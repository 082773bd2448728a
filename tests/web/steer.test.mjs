// Steering without a pointer on the page. The finger of steer.js against what it is for: a
// held key takes the pointer steadily away from the centre, as far as its distance in about
// half a second; let go, the pointer is back at the centre; a stick's offset follows its
// deflection beyond a dead zone. Then on index.html, the arrow keys and W, A, S, D, and a
// gamepad the test puts into navigator.getGamepads: the walk records the pointer and buttons
// they made (and no key), and its headless playback shows the pictures the page showed; the
// map keeps its scale; B ends the walk.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import {
  atTitle, canvasShot, difference, headlessRun, openPage, siteAndBrowser, sleep, waitForPicture,
  waitForStatus,
} from './lib.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const web = path.resolve(here, '../../platform/standin/host/web');

// The finger's rules are the SDL host's (sdl_steer.h), read from there.
const rules = (() => {
  const header = fs.readFileSync(path.resolve(here, '../../platform/standin/host/sdl/sdl_steer.h'), 'utf8');
  const value = (name) => Number(new RegExp(`constexpr \\w+ ${name} = (\\d+);`).exec(header)[1]);
  return { reach: value('finger_reach'), growthMs: value('finger_growth_ms'),
           stickReach: value('stick_reach'), deadZone: value('stick_dead_zone') / 32767 };
})();

// steer.js in a context of its own, as the page uses it: the hands it gives for a 640 x 400
// picture, with a clock and display frames the test moves. at(ms) sets the clock and runs the
// frames asked for; offset() is where the hands last put the pointer, from the centre (where
// it is before they first move it); growing() whether a frame is asked for.
function steering() {
  let now = 0;
  let frames = [];
  let pointer = [0, 0];
  const window = {};
  vm.runInNewContext(fs.readFileSync(path.join(web, 'steer.js'), 'utf8'), {
    window, performance: { now: () => now }, requestAnimationFrame: (f) => { frames.push(f); },
  });
  const hands = window.korvathSteer.hands({
    size: () => [640, 400],
    move: (x, y) => { pointer = [x - 320, y - 200]; },
  });
  const s = {
    hands,
    key: (code, down) => hands.key(down, { code, repeat: false }),
    at(ms) {
      now = ms;
      const due = frames;
      frames = [];
      for (const f of due) f();
      return s.offset();
    },
    offset: () => [...pointer],
    growing: () => frames.length > 0,
  };
  return s;
}

describe('the finger (steer.js)', () => {
  const { reach, growthMs, stickReach, deadZone } = rules;

  test('a held key grows steadily to its distance in half a second; let go, the centre', () => {
    const s = steering();
    const t0 = 1000;
    s.at(t0);
    assert.equal(s.key('ArrowLeft', true), true, 'a steering key is the finger\'s');
    assert.equal(s.key('KeyQ', true), false, 'another key is the program\'s');
    assert.deepEqual(s.offset(), [0, 0]);
    assert.equal(s.growing(), true);
    let last = 1;
    for (let ms = 10; ms <= 800; ms += 10) {
      const [dx, dy] = s.at(t0 + ms);
      assert.equal(dy, 0);
      assert.ok(dx <= last, `never back towards the centre while held (${ms} ms)`);
      last = dx;
      assert.ok(Math.abs(dx + reach * Math.min(1, ms / growthMs)) <= 1, `steady at ${ms} ms: ${dx}`);
      assert.equal(s.growing(), ms < growthMs, `growing at ${ms} ms`);
      if (ms === growthMs / 2) assert.ok(Math.abs(dx + reach / 2) <= 1, 'half way at a quarter of a second');
    }
    assert.deepEqual(s.at(t0 + 60000), [-reach, 0], 'held long: a steady offset');
    assert.equal(s.growing(), false);
    s.key('ArrowLeft', false);
    assert.deepEqual(s.offset(), [0, 0]);
    s.at(t0 + 60500);
    assert.deepEqual(s.offset(), [0, 0]);
    assert.equal(s.growing(), false, 'let go, nothing more to move');
  });

  test('both axes at once; opposite keys cancel; a change starts afresh', () => {
    const s = steering();
    s.at(0);
    s.key('KeyW', true);
    s.at(250);
    s.key('ArrowRight', true);
    const [dx, dy] = s.at(500);
    assert.equal(dy, -reach);
    assert.ok(Math.abs(dx - reach / 2) <= 1);
    s.at(600);
    s.key('KeyA', true);
    assert.equal(s.offset()[0], 0, 'opposite keys cancel');
    assert.equal(s.at(700)[0], 0);
    s.at(1000);
    s.key('ArrowRight', false);
    assert.equal(s.offset()[0], 0, 'the key still held starts afresh');
    assert.ok(Math.abs(s.at(1250)[0] + reach / 2) <= 1);
    s.at(2000);
    s.hands.letGo();
    assert.deepEqual(s.offset(), [0, 0]);
  });

  test('a stick sets the offset in proportion beyond its dead zone', () => {
    const s = steering();
    const stick = (axis) => {
      s.hands.stick(axis, 0);
      return s.offset()[0];
    };
    assert.equal(stick(0), 0);
    assert.equal(stick(1), stickReach);
    assert.equal(stick(deadZone), 0);
    assert.equal(stick(-1), -stickReach);
    assert.equal(stick(-deadZone * 0.99), 0);
    assert.ok(Math.abs(stick(deadZone + (1 - deadZone) / 2) - stickReach / 2) <= 1);
    let last = 0;
    for (let a = 0; a <= 1; a += 0.003) {
      const o = stick(a);
      assert.ok(o >= last && o - last <= 2, `grows with the deflection at ${a}`);
      last = o;
    }
    s.hands.stick(1, -1);
    assert.equal(s.growing(), false);
    assert.deepEqual(s.offset(), [stickReach, -stickReach]);
    s.hands.stick(deadZone / 2, 0);
    assert.deepEqual(s.offset(), [0, 0], 'at rest inside the dead zone');
  });
});

const shared = siteAndBrowser();

// The program's module of each walk (for its recording), kept by wrapping the recorder's
// `started` as the page makes it.
async function keepModule(page) {
  await page.evaluateOnNewDocument(() => {
    let recorder;
    Object.defineProperty(window, 'korvathRecorder', {
      configurable: true,
      get: () => recorder,
      set: (r) => {
        const started = r.started.bind(r);
        r.started = (k, m) => {
          window.walkModule = m;
          started(k, m);
        };
        recorder = r;
      },
    });
  });
}

// A gamepad of the standard layout that the test holds: window.testPad.
async function fakeGamepad(page) {
  await page.evaluateOnNewDocument(() => {
    const pad = {
      index: 0, id: 'korvath test pad', connected: true, mapping: 'standard', timestamp: 0,
      axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
    };
    window.testPad = pad;
    window.testPadPlugged = false;
    navigator.getGamepads = () => [window.testPadPlugged ? pad : null, null, null, null];
    window.plugPad = (on) => {
      window.testPadPlugged = on;
      pad.connected = on;
      const e = new Event(on ? 'gamepadconnected' : 'gamepaddisconnected');
      e.gamepad = pad;
      window.dispatchEvent(e);
    };
    window.padButton = (i, down) => {
      pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp = performance.now();
    };
    window.padStick = (x, y) => {
      pad.axes[0] = x;
      pad.axes[1] = y;
      pad.timestamp = performance.now();
    };
  });
}

async function recording(page) {
  await page.waitForFunction(() => !!window.walkModule);
  return page.evaluate(() => window.walkModule.FS.readFile('/korvath-walk.txt', { encoding: 'utf8' }));
}

// The walk's actions by line: [frame, action, rest].
const actions = (text) => text.split('\n').filter((l) => /^\d+ /.test(l)).map((l) => {
  const [frame, action, ...rest] = l.split(' ');
  return [Number(frame), action, rest.join(' ')];
});

// The recording played headless with captures: `still` the frame before the last left press
// (the view with the pointer back at the centre), `map` the frame before its release.
function playBack(text) {
  const a = actions(text);
  const presses = a.filter(([, act, rest]) => act === 'press' && rest.startsWith('left'));
  const releases = a.filter(([, act, rest]) => act === 'release' && rest.startsWith('left'));
  const press = presses.at(-1)[0], release = releases.at(-1)[0];
  assert.ok(release - press >= 3, 'the map was held for frames');
  const script = `${text}\n${press - 1} capture still\n${release - 1} capture map\n`;
  return headlessRun('maze_windowed', script);
}

const startView = () => headlessRun('maze_windowed', '0 move 320 200\n10 press left\n10 release left\n30 capture view\n')
  .picture('view');

describe('index.html', () => {
  test('the arrow keys and W, A, S, D steer as the pointer they move, played back headless', async () => {
    const { page, errors } = await openPage(shared.browser, shared.url + 'index.html', { before: keepModule });
    await waitForStatus(page, atTitle);
    await page.focus('#screen');
    await page.keyboard.press('Enter');
    await waitForStatus(page, /^Walking\.$/);
    for (const [key, ms] of [['ArrowLeft', 700], ['KeyW', 400], ['KeyD', 300]]) {
      await page.keyboard.down(key);
      await sleep(ms);
    }
    for (const key of ['KeyD', 'KeyW', 'ArrowLeft']) await page.keyboard.up(key);
    await sleep(400);  // let go: the pointer at the centre, the view still
    const still = await canvasShot(page);
    await page.keyboard.down('Space');
    await sleep(400);
    const map = await canvasShot(page);
    await page.keyboard.up('Space');
    await sleep(200);
    await page.click('#end');
    await waitForStatus(page, /has ended/);
    const text = await recording(page);
    assert.deepEqual(actions(text).filter(([, act]) => act.startsWith('key')), [], 'no key reached the walk');
    assert.ok(actions(text).filter(([, act]) => act === 'move').length > 20, 'the keys moved the pointer');
    const played = playBack(text);
    assert.equal(difference(still, played.picture('still')), null, 'the view the keys steered to');
    assert.equal(difference(map, played.picture('map')), null, 'the map at its first scale');
    assert.notEqual(difference(still, startView()), null, 'the keys steered');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a gamepad: Start leaves the title, the stick steers, A is the map, B ends the walk', async () => {
    const { page, errors } = await openPage(shared.browser, shared.url + 'index.html', {
      before: async (p) => {
        await keepModule(p);
        await fakeGamepad(p);
      },
    });
    await waitForStatus(page, atTitle);
    await page.evaluate(() => window.plugPad(true));
    const press = async (i) => {
      await page.evaluate((b) => window.padButton(b, true), i);
      await sleep(100);
      await page.evaluate((b) => window.padButton(b, false), i);
      await sleep(100);
    };
    await press(9);  // Start
    await waitForStatus(page, /^Walking\.$/);
    await page.evaluate(() => window.padStick(0.6, -0.45));
    await sleep(700);
    await page.evaluate(() => window.padStick(-1, 0));
    await sleep(300);
    await page.evaluate(() => window.padStick(0.1, -0.05));  // at rest, within the dead zone
    await sleep(400);
    const still = await canvasShot(page);
    await page.evaluate(() => window.padButton(0, true));  // A held: the map
    await sleep(400);
    const map = await canvasShot(page);
    // Unplugged with A held: the button comes up and the view is back.
    await page.evaluate(() => window.plugPad(false));
    assert.equal(await waitForPicture(page, still), null, 'the view once the pad is gone');
    await page.evaluate(() => { window.padButton(0, false); window.plugPad(true); });
    await sleep(200);
    await press(1);  // B
    await waitForStatus(page, /has ended/);
    const text = await recording(page);
    assert.deepEqual(actions(text).filter(([, act]) => act.startsWith('key')), []);
    const played = playBack(text);
    assert.equal(difference(still, played.picture('still')), null, 'the view the stick steered to');
    assert.equal(difference(map, played.picture('map')), null, 'the map while A was held');
    assert.notEqual(difference(still, startView()), null, 'the stick steered');
    assert.match(text, /\n\d+ press right/, 'B is the right button');
    assert.deepEqual(errors, []);
    await page.close();
  });
});
