// What the page tests share: the site served on 127.0.0.1, the system's Chromium driven by
// puppeteer-core, canvas screenshots, and the native headless host's captures to compare with.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
export const siteDir = process.env.KORVATH_SITE_DIR || path.join(root, 'build-web');
export const nativeBin = process.env.KORVATH_NATIVE_BIN || path.join(root, 'build/bin');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// Every scratch folder goes when the test file's process ends, whatever ended it.
const scratchDirs = [];
process.on('exit', () => {
  for (const dir of scratchDirs) fs.rmSync(dir, { recursive: true, force: true });
});

export function scratchDir(name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvath-web-' + name + '-'));
  scratchDirs.push(dir);
  return dir;
}

// A folder (the site by default) over HTTP on a free port of 127.0.0.1, with each file's length
// as a plain static server gives it. close() stops it at once, open connections included.
export function serveSite(dir = siteDir) {
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                  '.wasm': 'application/wasm', '.mur': 'application/octet-stream' };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                         'Content-Length': fs.statSync(file).size });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => {
        server.close(r);
        server.closeAllConnections();
      }) });
    });
  });
}

export async function launchBrowser() {
  const userDataDir = scratchDir('profile');
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--force-color-profile=srgb',
                '--hide-scrollbars'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir, args });
  const close = async () => {
    await browser.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  };
  return { browser, close };
}

// The site and a browser for the whole test file: `url` and `browser` are there once its tests
// run; both are closed after them.
export function siteAndBrowser() {
  const shared = {};
  let site, chrome;
  before(async () => {
    site = await serveSite();
    chrome = await launchBrowser();
    shared.url = site.url;
    shared.browser = chrome.browser;
  });
  after(async () => {
    await chrome?.close();
    await site?.close();
  });
  return shared;
}

// A page of the site with its console and errors recorded. `touch` emulates a touch screen;
// `before` runs on the fresh page before it loads (in a browser context `browser` may be one).
// `fit` is the way full screen shows the picture, as the user's choice kept by the page:
// "sharp" (whole device pixels, which the pictures compared square by square need) unless a
// test asks for "fill", or null for none kept (the page's default, "fill"). It is set once, as
// the tab opens: a reload finds what the page kept.
export async function openPage(browser, url, { width = 800, height = 600, ratio = 1, touch = false,
                                               before: prepare, fit = 'sharp' } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: ratio, hasTouch: touch, isMobile: touch });
  await page.evaluateOnNewDocument((way) => {
    if (sessionStorage.getItem('korvath-test-fit')) return;
    sessionStorage.setItem('korvath-test-fit', '1');
    if (way) localStorage.setItem('korvath-full-screen', way);
    else localStorage.removeItem('korvath-full-screen');
  }, fit);
  const log = [];
  const errors = [];
  page.on('console', (m) => {
    log.push(m.text());
    if (m.type() === 'error') errors.push('console error: ' + m.text());
  });
  page.on('pageerror', (e) => errors.push('uncaught: ' + e.message));
  page.on('requestfailed', (r) => errors.push('request failed: ' + r.url()));
  if (prepare) await prepare(page);
  await page.goto(url, { waitUntil: 'load' });
  return { page, log, errors };
}

export async function frames(page, n = 1) {
  await page.evaluate((count) => new Promise((resolve) => {
    let left = count;
    const step = () => (--left <= 0 ? resolve() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), n);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Where the canvas is, in CSS pixels and in the device pixels of the screen.
export async function canvasBox(page) {
  return page.$eval('#screen', (c) => {
    const b = c.getBoundingClientRect();
    const a = document.getElementById('picture').getBoundingClientRect();
    return { x: b.left, y: b.top, w: b.width, h: b.height, cw: c.width, ch: c.height,
             ratio: devicePixelRatio, view: [innerWidth, innerHeight],
             free: { x: a.left, y: a.top, w: a.width, h: a.height } };
  });
}

// The page as the screen shows it, in device pixels.
async function screenShot(page) {
  return PNG.sync.read(Buffer.from(await page.screenshot({ type: 'png' })));
}

// A canvas box in device pixels, which must be whole ones.
function deviceRect(b) {
  const d = [b.x, b.y, b.w, b.h].map((v) => v * b.ratio);
  const r = d.map(Math.round);
  // Layout keeps 1/64 of a CSS pixel: closer than that is the same device pixel.
  if (d.some((v, i) => Math.abs(v - r[i]) > 0.05))
    throw new Error(`canvas at ${JSON.stringify(b)}: not on whole device pixels`);
  return r;
}

// A screenshot of the canvas as the page shows it, turned back into canvas pixels: each
// canvas pixel must show as one whole square of device pixels, the same for all of them
// (image-rendering: pixelated at a whole factor), and the whole canvas must be on the screen.
export async function canvasShot(page) {
  const b = await canvasBox(page);
  const [x0, y0, w, h] = deviceRect(b);
  const factor = w / b.cw;
  if (!Number.isInteger(factor) || h / b.ch !== factor)
    throw new Error(`canvas of ${w} x ${h} device pixels: not a whole factor of ${b.cw} x ${b.ch}`);
  const png = await screenShot(page);
  if (x0 < 0 || y0 < 0 || x0 + w > png.width || y0 + h > png.height)
    throw new Error(`canvas at ${[x0, y0, w, h]}: not wholly on the screen of ${png.width} x ${png.height}`);
  const rgb = new Uint32Array(b.cw * b.ch);
  let split = 0;
  for (let y = 0; y < b.ch; ++y) {
    for (let x = 0; x < b.cw; ++x) {
      let first = -1;
      for (let dy = 0; dy < factor; ++dy) {
        for (let dx = 0; dx < factor; ++dx) {
          const i = ((y0 + y * factor + dy) * png.width + x0 + x * factor + dx) * 4;
          const v = (png.data[i] << 16) | (png.data[i + 1] << 8) | png.data[i + 2];
          if (first < 0) first = v;
          else if (v !== first) ++split;
        }
      }
      rgb[y * b.cw + x] = first;
    }
  }
  return { width: b.cw, height: b.ch, rgb, factor, split };
}

// How the canvas at any scale differs from `expected`, or null: the whole canvas must be on the
// screen, and among the device pixels each canvas pixel's place touches must be its colour.
export async function scaledDifference(page, expected) {
  const b = await canvasBox(page);
  const [x0, y0, w, h] = [b.x, b.y, b.w, b.h].map((v) => v * b.ratio);
  const png = await screenShot(page);
  if (x0 < -0.05 || y0 < -0.05 || x0 + w > png.width + 0.05 || y0 + h > png.height + 0.05)
    return `canvas at ${[x0, y0, w, h]}: not wholly on the screen of ${png.width} x ${png.height}`;
  if (b.cw !== expected.width || b.ch !== expected.height)
    return `size ${b.cw}x${b.ch} against ${expected.width}x${expected.height}`;
  const sx = w / b.cw, sy = h / b.ch;
  let count = 0, first = null;
  for (let y = 0; y < b.ch; ++y) {
    const ya = Math.max(0, Math.floor(y0 + y * sy)), yb = Math.min(png.height, Math.ceil(y0 + (y + 1) * sy));
    for (let x = 0; x < b.cw; ++x) {
      const want = expected.rgb[y * b.cw + x];
      const xa = Math.max(0, Math.floor(x0 + x * sx)), xb = Math.min(png.width, Math.ceil(x0 + (x + 1) * sx));
      let found = false;
      for (let py = ya; py < yb && !found; ++py) {
        for (let px = xa; px < xb && !found; ++px) {
          const i = (py * png.width + px) * 4;
          found = ((png.data[i] << 16) | (png.data[i + 1] << 8) | png.data[i + 2]) === want;
        }
      }
      if (!found) {
        ++count;
        first ??= [x, y];
      }
    }
  }
  return count ? `${count} canvas pixels not shown, the first at (${first})` : null;
}

export function readPng(file) {
  const png = PNG.sync.read(fs.readFileSync(file));
  const rgb = new Uint32Array(png.width * png.height);
  for (let i = 0; i < rgb.length; ++i)
    rgb[i] = (png.data[4 * i] << 16) | (png.data[4 * i + 1] << 8) | png.data[4 * i + 2];
  return { width: png.width, height: png.height, rgb };
}

// How two pictures differ, or null when they are equal pixel for pixel.
export function difference(a, b) {
  if (a.width !== b.width || a.height !== b.height)
    return `size ${a.width}x${a.height} against ${b.width}x${b.height}`;
  let count = 0, first = -1;
  for (let i = 0; i < a.rgb.length; ++i) {
    if (a.rgb[i] !== b.rgb[i]) {
      if (first < 0) first = i;
      ++count;
    }
  }
  if (!count) return null;
  const x = first % a.width, y = Math.floor(first / a.width);
  return `${count} pixels differ, the first at (${x}, ${y}): ` +
    `${a.rgb[first].toString(16)} against ${b.rgb[first].toString(16)}`;
}

// Waits until the canvas shows `expected`; returns null then, else the last difference.
// `differ` compares the screen with it (by default as whole squares of device pixels).
export async function waitForPicture(page, expected, timeoutMs = 10000, differ = wholeDifference) {
  const end = Date.now() + timeoutMs;
  let diff = 'nothing shown';
  while (Date.now() < end) {
    diff = await differ(page, expected);
    if (!diff) return null;
    await sleep(100);
  }
  return diff;
}

async function wholeDifference(page, expected) {
  // Just after the page's box changed (full screen left, say), the canvas may not have been
  // placed again yet: the page lays it out in the next frame, so that is a picture still to come.
  let shot;
  try {
    shot = await canvasShot(page);
  } catch (e) {
    return e.message;
  }
  if (shot.split) return `${shot.split} screen pixels split a canvas pixel`;
  return difference(shot, expected);
}

// Page coordinates of the middle of a canvas pixel.
export async function canvasPoint(page, x, y) {
  const b = await canvasBox(page);
  const f = b.w / b.cw;
  return [b.x + (x + 0.5) * f, b.y + (y + 0.5) * f];
}

export async function moveTo(page, x, y) {
  const [px, py] = await canvasPoint(page, x, y);
  await page.mouse.move(px, py);
}

// Fingers on the screen, through the browser's own touch input: `points` are canvas pixels of
// every finger down after the event (none for the last one lifted), as [x, y, finger]. One
// session per page keeps the fingers down between calls.
const touchSessions = new WeakMap();
export async function touch(page, type, points) {
  const touchPoints = [];
  for (const [x, y, id = 0] of points) {
    const [px, py] = await canvasPoint(page, x, y);
    touchPoints.push({ x: px, y: py, id });
  }
  if (!touchSessions.has(page)) touchSessions.set(page, await page.createCDPSession());
  await touchSessions.get(page).send('Input.dispatchTouchEvent', { type, touchPoints });
}

export async function tap(page, x, y) {
  await touch(page, 'touchStart', [[x, y]]);
  await touch(page, 'touchEnd', []);
}

// The display's frames by hand, so that a test knows how many pictures the program has shown
// when its input arrives, as the headless host's script does: give this as openPage's
// `before`; frames run freely until `stepFrames` is first called; `await stepFrames(page, n)`
// then shows n more pictures and returns once the program waits for the next frame again
// (n = 0: until it first does). Every present waits for the display's next frame in the host
// object the page hands each walk (shell.js's nextFrame, which web_host.cpp awaits); here the
// program's factory is wrapped before the page's scripts run, so that each walk's wait also
// waits for a step.
export async function steppedFrames(page) {
  await page.evaluateOnNewDocument(() => {
    const asked = [];
    let held = false;
    let wanted = null;
    const stepped = (options) => {
      const k = options.korvath;
      const shown = k.nextFrame;
      k.nextFrame = (drawn) => {
        const frame = shown(drawn);
        if (!held) return frame;
        return frame.then(() => new Promise((resolve) => {
          asked.push(resolve);
          if (wanted) wanted();
        }));
      };
      return options;
    };
    let factory;
    Object.defineProperty(window, 'korvathProgram', {
      configurable: true,
      get: () => factory && ((options) => factory(stepped(options))),
      set: (f) => { factory = f; },
    });
    const frameAsked = () => (asked.length ? Promise.resolve() : new Promise((r) => {
      wanted = () => { wanted = null; r(); };
    }));
    window.stepFrames = async (n) => {
      held = true;
      for (let i = 0; i < n; ++i) {
        await frameAsked();
        for (const callback of asked.splice(0)) callback();
      }
      await frameAsked();
    };
  });
}

export async function stepFrames(page, n) {
  await page.evaluate((count) => window.stepFrames(count), n);
}

// Runs a native program on the headless host with a script; returns its captures' folder.
// `status`: what it must end with (1 for a file it cannot load).
export function headlessRun(program, script, args = [path.join(nativeBin, 'image.mur')],
                            status = 0) {
  const dir = scratchDir('capture');
  fs.writeFileSync(path.join(dir, 'walk.script'), script);
  const r = spawnSync(path.join(nativeBin, program), args, {
    cwd: dir,
    env: { ...process.env, KORVATH_HOST: 'headless', KORVATH_SCRIPT: path.join(dir, 'walk.script'),
           KORVATH_CAPTURE: dir },
    encoding: 'utf8', timeout: 60000 });
  if (r.status !== status) throw new Error(`${program} ended with ${r.status}: ${r.stderr}`);
  return { dir, stderr: r.stderr, picture: (name) => readPng(path.join(dir, name + '.png')) };
}

// The page's status line while the program's title waits for its click.
export const atTitle = /^Click the picture to start$/;

export async function statusText(page) {
  return page.$eval('#status', (e) => e.textContent);
}

export async function waitForStatus(page, pattern, timeoutMs = 10000) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('status').textContent),
                             { timeout: timeoutMs, polling: 50 }, pattern.source);
}

// The whole factor of "fill"'s second canvas (fit.js), as the page shows it: 0 while the
// picture canvas itself is shown.
export async function fillFactor(page) {
  return page.evaluate(() => {
    const big = document.querySelector('#picture canvas.fill');
    const screen = document.getElementById('screen');
    return big && !big.hidden ? big.width / screen.width : 0;
  });
}

// The picture shown as full screen's "fill" shows it, against `expected` (canvas pixels): the
// whole picture on the screen; device pixels wholly inside a picture pixel's block (their
// centre half a device pixel or more from its edges) of exactly its colour, the others a mix
// of the picture pixels around them. Returns { problem, rect, exact, mixed } (problem null when it is so); rect the
// picture's place in device pixels.
export async function fillCheck(page, expected) {
  const b = await page.evaluate(() => {
    const big = document.querySelector('#picture canvas.fill');
    const shown = big && !big.hidden ? big : document.getElementById('screen');
    const r = shown.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height, ratio: devicePixelRatio };
  });
  const rect = [b.x, b.y, b.w, b.h].map((v) => Math.round(v * b.ratio));
  const [x0, y0, w, h] = rect;
  const png = await screenShot(page);
  const result = { problem: null, rect, exact: 0, mixed: 0 };
  if (x0 < 0 || y0 < 0 || x0 + w > png.width || y0 + h > png.height) {
    result.problem = `picture at ${rect}: not wholly on the screen of ${png.width} x ${png.height}`;
    return result;
  }
  const cw = expected.width, ch = expected.height;
  const colour = (x, y) => expected.rgb[y * cw + x];
  for (let y = 0; y < h; ++y) {
    const py = (y + 0.5) * ch / h;
    for (let x = 0; x < w; ++x) {
      const px = (x + 0.5) * cw / w;
      const i = ((y0 + y) * png.width + x0 + x) * 4;
      const got = (png.data[i] << 16) | (png.data[i + 1] << 8) | png.data[i + 2];
      const edge = Math.min(px - Math.floor(px), Math.ceil(px) - px) * w / cw;
      const edgeY = Math.min(py - Math.floor(py), Math.ceil(py) - py) * h / ch;
      const under = colour(Math.floor(px), Math.floor(py));
      if (edge >= 0.5 && edgeY >= 0.5) {
        if (got !== under) {
          result.problem = `device pixel (${x}, ${y}) inside a block is ${got.toString(16)}, not ${under.toString(16)}`;
          return result;
        }
        ++result.exact;
        continue;
      }
      // Near an edge: within the colours of the picture pixels an output pixel away.
      const ax = Math.max(0, Math.floor(px - cw / w)), bx = Math.min(cw - 1, Math.floor(px + cw / w));
      const ay = Math.max(0, Math.floor(py - ch / h)), by = Math.min(ch - 1, Math.floor(py + ch / h));
      for (const shift of [16, 8, 0]) {
        let lo = 255, hi = 0;
        for (let ny = ay; ny <= by; ++ny)
          for (let nx = ax; nx <= bx; ++nx) {
            const c = colour(nx, ny) >> shift & 255;
            lo = Math.min(lo, c);
            hi = Math.max(hi, c);
          }
        const c = got >> shift & 255;
        if (c < lo - 1 || c > hi + 1) {
          result.problem = `device pixel (${x}, ${y}) at an edge is ${got.toString(16)}, no mix of its neighbours`;
          return result;
        }
      }
      if (got !== under) ++result.mixed;
    }
  }
  return result;
}

// What keeps a control from a user, as the page lays out now: a column (the side column, the
// walk's controls) wider inside than it shows, a control off the screen or below what its
// column shows without scrolling. { problems, sizes: [[name, width, height]] } of the controls.
export function layoutProblems(page) {
  return page.evaluate(() => {
    const problems = [];
    const columns = [document.querySelector('header'), document.getElementById('controls')];
    for (const c of columns) {
      if (!c.getClientRects().length) continue;  // not shown (full screen)
      if (c.scrollWidth > c.clientWidth)
        problems.push(`${c.tagName} #${c.id}: ${c.scrollWidth} wide in ${c.clientWidth}`);
    }
    const controls = [...document.querySelectorAll('button, select, input, a[href]')]
      .filter((e) => e.getClientRects().length && getComputedStyle(e).visibility !== 'hidden');
    const sizes = [];
    for (const e of controls) {
      const r = e.getBoundingClientRect();
      const column = columns.find((c) => c.contains(e)) || document.getElementById('picture');
      const box = column.getBoundingClientRect();
      const bottom = box.top + column.clientTop + column.clientHeight;
      const name = e.id || e.textContent.trim();
      if (r.left < -0.5 || r.top < -0.5 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5)
        problems.push(`${name} at ${[r.left, r.top, r.width, r.height].map(Math.round)} is off the screen`);
      else if (r.bottom > bottom + 0.5 || r.top < box.top - 0.5)
        problems.push(`${name} needs its column scrolled`);
      sizes.push([name, r.width, r.height]);
    }
    return { problems, sizes };
  });
}

// scripts/web.sh's own server (scripts/web_server.py) on a free port of 127.0.0.1, for the
// folder (the site by default): compressed files where the browser takes them.
export function webServer(dir = siteDir) {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', [path.join(root, 'scripts/web_server.py'), '--port', '0', '--directory', dir],
                        { stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve({ url: m[0], close: () => new Promise((r) => { child.on('exit', r); child.kill(); }) });
    });
    child.on('exit', (code) => reject(new Error(`web_server.py ended with ${code}: ${out}`)));
  });
}
