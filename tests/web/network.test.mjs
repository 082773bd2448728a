// The site over the network: while the program and the wall image come, the page counts their
// bytes; after one visit a service worker has the whole site, so with the server stopped a
// reload walks again; and a new build's worker replaces the old cache with its own.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { before, test } from 'node:test';
import {
  atTitle, headlessRun, moveTo, openPage, scratchDir, serveSite, siteAndBrowser, siteDir,
  waitForPicture, waitForStatus,
} from './lib.mjs';

const shared = siteAndBrowser();
const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../platform/standin/host/web');

let ref;
before(() => {
  ref = headlessRun('maze_windowed', `0 move 320 200
9 capture title
10 press left
11 release left
20 capture view
`);
});

// A browser context of this file's own (it goes with the browser), without the workers of the
// other files' pages; each test's server has an origin (a port) of its own, and with it its
// own worker and cache.
let context;
const ownContext = async () => (context ??= await shared.browser.createBrowserContext());

async function walks(page, what) {
  await waitForStatus(page, atTitle);
  await moveTo(page, 320, 200);
  assert.equal(await waitForPicture(page, ref.picture('title')), null, 'title ' + what);
  await page.mouse.down();
  await page.mouse.up();
  assert.equal(await waitForPicture(page, ref.picture('view')), null, 'view ' + what);
}

// Once the page's worker has filled its cache and answers for the page.
async function cached(page) {
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, { polling: 50 });
  return page.evaluate(() => caches.keys());
}

// Copies the site, so that a test can make a new build of it.
function copySite() {
  const dir = scratchDir('site');
  for (const f of fs.readdirSync(siteDir)) fs.copyFileSync(path.join(siteDir, f), path.join(dir, f));
  return dir;
}

// The build's step that writes the worker, on a site folder.
function writeWorker(dir) {
  const files = fs.readdirSync(dir).filter((f) => f !== 'sw.js').sort();
  execFileSync('cmake', [`-DSITE_DIR=${dir}`, `-DFILES=${files.join(':')}`,
                         `-DTEMPLATE=${path.join(web, 'service_worker.js')}`, `-DOUTPUT=${path.join(dir, 'sw.js')}`,
                         '-P', path.join(web, 'service_worker.cmake')]);
}

test('while loading, the page counts the bytes received of the program and the image', async () => {
  // The program's SIMD build, which this Chromium loads.
  const sizes = ['maze_windowed.simd.wasm', 'image.mur'].map((f) => fs.statSync(path.join(siteDir, f)).size);
  const kB = (n) => Math.round(n / 1000).toLocaleString('en');
  const { page, errors } = await openPage(await ownContext(), shared.url + 'index.html', {
    before: async (p) => {
      // Slow enough for several counts on the way.
      const cdp = await p.createCDPSession();
      await cdp.send('Network.emulateNetworkConditions',
                     { offline: false, latency: 0, downloadThroughput: 100000, uploadThroughput: 100000 });
      await p.evaluateOnNewDocument(() => {
        window.statuses = [];
        document.addEventListener('DOMContentLoaded', () => {
          const s = document.getElementById('status');
          const note = () => window.statuses.push(s.textContent);
          note();
          new MutationObserver(note).observe(s, { childList: true, characterData: true, subtree: true });
        });
      });
    },
  });
  await waitForStatus(page, atTitle, 60000);
  const statuses = await page.evaluate(() => window.statuses);
  // The total shows once both files' lengths are known.
  const counts = statuses.filter((s) => s.startsWith('Loading: ')).map((s) => {
    const m = /^Loading: ([\d,]+)(?: of ([\d,]+))? kB received$/.exec(s);
    assert.ok(m, s);
    return m.slice(1).filter((v) => v !== undefined).map((v) => Number(v.replace(/,/g, '')));
  });
  assert.ok(counts.length > 2, statuses.join(' | '));
  const got = counts.map(([g]) => g);
  assert.deepEqual(got, [...got].sort((a, b) => a - b), 'the count only grows');
  assert.deepEqual(counts.at(-1), [kB(sizes[0] + sizes[1]), kB(sizes[0] + sizes[1])].map(Number),
                   'all bytes of both files in the end');
  assert.equal(statuses.at(-1), 'Click the picture to start');
  assert.deepEqual(errors, []);
  await page.close();
});

test('after one visit, a reload walks again with the server stopped', async () => {
  const site = await serveSite();
  const { page, errors } = await openPage(await ownContext(), site.url + 'index.html');
  await walks(page, 'online');
  const names = await cached(page);
  assert.equal(names.length, 1);
  assert.match(names[0], /^korvath-[0-9a-f]{16}$/);
  await site.close();
  await page.reload({ waitUntil: 'load' });
  await walks(page, 'offline');
  // The site's own address is its index page; the other page came with the first.
  await page.goto(site.url, { waitUntil: 'load' });
  await walks(page, 'offline, at the site\'s address');
  await page.goto(site.url + 'fullscreen.html', { waitUntil: 'load' });
  await page.click('#start');
  await waitForStatus(page, atTitle);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a new build of the site replaces the cache with its own', async () => {
  const dir = copySite();
  const site = await serveSite(dir);
  try {
    const { page, errors } = await openPage(await ownContext(), site.url + 'index.html');
    await waitForStatus(page, atTitle);
    const [old] = await cached(page);
    // A new build: one file changed, and the worker written again as the build writes it.
    fs.appendFileSync(path.join(dir, 'shell.css'), '\n/* a new build */\n');
    writeWorker(dir);
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction((name) => caches.keys().then((k) => k.length === 1 && k[0] !== name),
                               { polling: 100, timeout: 30000 }, old);
    const [now] = await page.evaluate(() => caches.keys());
    assert.match(now, /^korvath-[0-9a-f]{16}$/);
    // The new cache has the new file, and the page walks on it.
    const css = await page.evaluate(async () => (await (await caches.open((await caches.keys())[0])).match('shell.css')).text());
    assert.ok(css.includes('a new build'));
    await page.reload({ waitUntil: 'load' });
    await walks(page, 'on the new build');
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await site.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
