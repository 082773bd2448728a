// What the page tests share: the site served on 127.0.0.1, the system's Chromium driven by
// puppeteer-core, canvas screenshots, and the native headless host's captures to compare with.
import { spawnSync } from 'node:child_process';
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

export function scratchDir(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'korvath-web-' + name + '-'));
}

// The site over HTTP on a free port of 127.0.0.1.
export function serveSite() {
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                  '.wasm': 'application/wasm', '.mur': 'application/octet-stream' };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(siteDir, path.normalize(name));
    if (!file.startsWith(siteDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r)) });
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

// A page of the site with its console and errors recorded.
export async function openPage(browser, url, { width = 800, height = 600 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  const log = [];
  const errors = [];
  page.on('console', (m) => {
    log.push(m.text());
    if (m.type() === 'error') errors.push('console error: ' + m.text());
  });
  page.on('pageerror', (e) => errors.push('uncaught: ' + e.message));
  page.on('requestfailed', (r) => errors.push('request failed: ' + r.url()));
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

async function canvasBox(page) {
  return page.$eval('#screen', (c) => {
    const b = c.getBoundingClientRect();
    return { x: b.left, y: b.top, w: b.width, h: b.height, cw: c.width, ch: c.height };
  });
}

// A screenshot of the canvas as the page shows it, turned back into canvas pixels: each
// canvas pixel must show as one whole square of the scale factor (image-rendering: pixelated).
export async function canvasShot(page) {
  const b = await canvasBox(page);
  const factor = b.w / b.cw;
  if (!Number.isInteger(factor) || b.h / b.ch !== factor || !Number.isInteger(b.x) || !Number.isInteger(b.y))
    throw new Error(`canvas at ${JSON.stringify(b)}: not a whole factor on whole pixels`);
  const png = PNG.sync.read(Buffer.from(await page.screenshot({
    type: 'png', clip: { x: b.x, y: b.y, width: b.w, height: b.h } })));
  const rgb = new Uint32Array(b.cw * b.ch);
  let split = 0;
  for (let y = 0; y < b.ch; ++y) {
    for (let x = 0; x < b.cw; ++x) {
      let first = -1;
      for (let dy = 0; dy < factor; ++dy) {
        for (let dx = 0; dx < factor; ++dx) {
          const i = ((y * factor + dy) * png.width + x * factor + dx) * 4;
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
export async function waitForPicture(page, expected, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  let diff = 'nothing shown';
  while (Date.now() < end) {
    const shot = await canvasShot(page);
    if (shot.split) return `${shot.split} screen pixels split a canvas pixel`;
    diff = difference(shot, expected);
    if (!diff) return null;
    await sleep(100);
  }
  return diff;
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

// Runs a native program on the headless host with a script; returns its captures' folder.
export function headlessRun(program, script, args = [path.join(nativeBin, 'image.mur')]) {
  const dir = scratchDir('capture');
  fs.writeFileSync(path.join(dir, 'walk.script'), script);
  const r = spawnSync(path.join(nativeBin, program), args, {
    cwd: dir,
    env: { ...process.env, KORVATH_HOST: 'headless', KORVATH_SCRIPT: path.join(dir, 'walk.script'),
           KORVATH_CAPTURE: dir },
    encoding: 'utf8', timeout: 60000 });
  if (r.status !== 0) throw new Error(`${program} ended with ${r.status}: ${r.stderr}`);
  return { dir, stderr: r.stderr, picture: (name) => readPng(path.join(dir, name + '.png')) };
}

export async function statusText(page) {
  return page.$eval('#status', (e) => e.textContent);
}

export async function waitForStatus(page, pattern, timeoutMs = 10000) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('status').textContent),
                             { timeout: timeoutMs }, pattern.source);
}
