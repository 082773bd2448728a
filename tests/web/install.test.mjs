// Loading and installing. The page asks for the program (the build this browser runs) and the
// wall image from its first bytes (wasm_build.js in its head), its other scripts wait for it, the GIF encoder comes only with
// the first Record, and nothing on it moves while it loads. scripts/web.sh's server sends the
// files Brotli- or gzip-compressed as made at build time, and the loading count keeps its
// total through that. The site is an installable app (Chromium's own check) whose manifest
// opens it full screen with icons drawn from the walk; its start page walks offline; in the
// installed app's full screen the picture fills. scripts/web.sh --help builds nothing, and a
// port in use is said in one line.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import zlib from 'node:zlib';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import {
  atTitle, canvasPoint, fillFactor, openPage, scratchDir, serveSite, siteAndBrowser, siteDir,
  waitForStatus, webServer,
} from './lib.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const shared = siteAndBrowser();


function get(url, encoding) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers: encoding ? { 'Accept-Encoding': encoding } : {} }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ headers: res.headers, body: Buffer.concat(parts) }));
    }).on('error', reject);
  });
}

describe('loading', () => {
  test('the program and the image from the first bytes, scripts deferred, no shift, no GIF encoder', async () => {
    const requests = [];
    const { page, errors } = await openPage(shared.browser, shared.url + 'index.html', {
      width: 390, height: 844, ratio: 3, touch: true,
      before: async (p) => {
        p.on('request', (r) => requests.push(r.url().replace(shared.url, '')));
        await p.evaluateOnNewDocument(() => {
          window.shifts = 0;
          new PerformanceObserver((list) => {
            for (const e of list.getEntries()) window.shifts += e.value;
          }).observe({ type: 'layout-shift', buffered: true });
        });
      },
    });
    await waitForStatus(page, atTitle);
    const head = await page.evaluate(() => [...document.head.children].map((e) =>
      e.tagName === 'LINK' ? `${e.rel} ${e.getAttribute('href')}${e.rel === 'preload' ? ' ' + e.as + ' ' + (e.crossOrigin ?? '') : ''}` :
        e.tagName === 'META' ? `meta ${e.name}` : e.tagName.toLowerCase()));
    const at = (line) => head.indexOf(line);
    assert.ok(at('script') >= 0 && at('script') < at('stylesheet shell.css'), head.join('\n'));
    assert.ok(head.includes('meta description'));
    assert.ok((await page.$eval('meta[name=description]', (m) => m.content)).length > 50);
    const scripts = await page.$$eval('script', (s) => s.map((e) => [e.getAttribute('src'), e.defer]));
    assert.deepEqual(scripts[0], ['wasm_build.js', false], JSON.stringify(scripts));
    assert.ok(scripts.length >= 4 && scripts.slice(1).every(([src, defer]) => src && defer),
              JSON.stringify(scripts));
    // Each fetched once, and only the build this browser runs (Chromium has WebAssembly SIMD).
    for (const f of ['maze_windowed.simd.wasm', 'image.mur'])
      assert.equal(requests.filter((r) => r === f).length, 1, `${f} once: ${requests.join(' ')}`);
    assert.equal(requests.filter((r) => r === 'maze_windowed.wasm').length, 0, requests.join(' '));
    assert.equal(requests.filter((r) => r === 'omggif.js').length, 0, 'no GIF encoder before Record');
    assert.equal(await page.evaluate(() => window.shifts), 0, 'no layout shift');
    await page.tap('#record');
    await page.waitForFunction(() => document.getElementById('record').textContent === 'Stop recording');
    assert.equal(requests.filter((r) => r === 'omggif.js').length, 1, 'the encoder with the first Record');
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('served compressed as made at build time; the count keeps its total', async () => {
    const server = await webServer();
    try {
      for (const f of ['index.html', 'maze_windowed.wasm', 'shell.js', 'image.mur']) {
        const plain = fs.readFileSync(path.join(siteDir, f));
        const br = await get(server.url + f, 'gzip, deflate, br');
        assert.equal(br.headers['content-encoding'], 'br', f);
        assert.ok(br.body.length < plain.length, `${f}: ${br.body.length} of ${plain.length} bytes`);
        assert.deepEqual(zlib.brotliDecompressSync(br.body), plain, f);
        const gz = await get(server.url + f, 'gzip');
        assert.equal(gz.headers['content-encoding'], 'gzip', f);
        assert.deepEqual(zlib.gunzipSync(gz.body), plain, f);
        const none = await get(server.url + f, 'identity');
        assert.equal(none.headers['content-encoding'], undefined, f);
        assert.deepEqual(none.body, plain, f);
        assert.equal(Number(none.headers['content-length']), plain.length);
      }
      assert.match((await get(server.url + 'maze_windowed.wasm')).headers['content-type'], /^application\/wasm/);
      assert.match((await get(server.url + 'manifest.webmanifest')).headers['content-type'], /^application\/manifest\+json/);
      const home = await get(server.url, 'br');
      assert.deepEqual(zlib.brotliDecompressSync(home.body), fs.readFileSync(path.join(siteDir, 'index.html')));

      const sizes = ['maze_windowed.simd.wasm', 'image.mur'].map((f) => fs.statSync(path.join(siteDir, f)).size);
      const kB = (n) => Math.round(n / 1000);
      const context = await shared.browser.createBrowserContext();
      const { page, errors } = await openPage(context, server.url + 'index.html', {
        before: async (p) => {
          const cdp = await p.createCDPSession();
          await cdp.send('Network.emulateNetworkConditions',
                         { offline: false, latency: 0, downloadThroughput: 40000, uploadThroughput: 40000 });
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
      const counts = (await page.evaluate(() => window.statuses)).filter((s) => s.startsWith('Loading: '));
      assert.ok(counts.length > 2, counts.join(' | '));
      for (const c of counts) assert.match(c, /^Loading: [\d,]+ of [\d,]+ kB received$/);
      assert.equal(counts.at(-1), `Loading: ${kB(sizes[0] + sizes[1])} of ${kB(sizes[0] + sizes[1])} kB received`);
      assert.deepEqual(errors, []);
      await page.close();
      await context.close();
    } finally {
      await server.close();
    }
  });
});

describe('installing', () => {
  test('Chromium finds the site installable: a manifest that opens it full screen, icons of the walk', async () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.name, 'korvath');
    assert.equal(manifest.display, 'fullscreen');
    assert.ok(manifest.theme_color && manifest.background_color && manifest.start_url);
    for (const size of [192, 512]) {
      const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}`);
      assert.ok(icon, `an icon of ${size}`);
      const png = PNG.sync.read(fs.readFileSync(path.join(siteDir, icon.src)));
      assert.deepEqual([png.width, png.height], [size, size]);
      const colours = new Set();
      for (let i = 0; i < png.data.length; i += 4) colours.add(png.data.readUInt32BE(i));
      assert.ok(colours.size > 500, `the walk's view, not a blank (${colours.size} colours)`);
    }
    // The browser's own profile (not a private one, where nothing installs), on an origin of
    // this test's own.
    const site = await serveSite();
    const { page, errors } = await openPage(shared.browser, site.url + 'index.html');
    await waitForStatus(page, atTitle);
    await page.waitForFunction(() => !!navigator.serviceWorker.controller, { polling: 50 });
    const cdp = await page.createCDPSession();
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, []);
    // The app's start page, without a network.
    await site.close();
    const start = new URL(manifest.start_url, site.url + 'manifest.webmanifest').href;
    await page.goto(start, { waitUntil: 'load' });
    await waitForStatus(page, atTitle);
    const [x, y] = await canvasPoint(page, 320, 200);
    await page.mouse.click(x, y);
    await waitForStatus(page, /^Walking\.$/);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('in the installed app\'s full screen the picture fills', async () => {
    const { page, errors } = await openPage(shared.browser, shared.url + 'index.html', {
      width: 1366, height: 768, fit: null,
      before: (p) => p.evaluateOnNewDocument(() => {
        // The app as the browser opens it from its manifest.
        const real = window.matchMedia.bind(window);
        window.matchMedia = (q) => (q === '(display-mode: fullscreen)'
          ? { matches: true, media: q, onchange: null, addEventListener() {}, removeEventListener() {} }
          : real(q));
      }),
    });
    await waitForStatus(page, atTitle);
    assert.equal(await fillFactor(page), 2, 'filled, from twice the size');
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('scripts/web.sh', () => {
  const web = path.join(root, 'scripts/web.sh');
  const none = () => path.join(scratchDir('nobuild'), 'native');

  test('--help says what it does and builds nothing', () => {
    const native = none();
    const r = spawnSync(web, ['--help'], { encoding: 'utf8', env: { ...process.env, KORVATH_NATIVE_BUILD: native } });
    assert.equal(r.status, 0, r.stderr);
    assert.match(r.stdout, /^Usage: scripts\/web\.sh/);
    assert.match(r.stdout, /127\.0\.0\.1/);
    assert.match(r.stdout, /PORT/);
    assert.equal(fs.existsSync(native), false, 'nothing built');
  });

  test('a port in use is said in one line, before any build, with PORT=', async () => {
    const taken = net.createServer();
    await new Promise((r) => taken.listen(0, '127.0.0.1', r));
    const { port } = taken.address();
    try {
      const native = none();
      const r = spawnSync(web, [], { encoding: 'utf8', env: { ...process.env, PORT: String(port), KORVATH_NATIVE_BUILD: native } });
      assert.equal(r.status, 1);
      const lines = r.stderr.trim().split('\n');
      assert.equal(lines.length, 1, r.stderr);
      assert.match(lines[0], new RegExp(`port ${port} .*in use.*PORT=\\d+`));
      assert.equal(fs.existsSync(native), false, 'nothing built');
      // The server itself, should the port be taken after the check.
      const s = spawnSync('python3', [path.join(root, 'scripts/web_server.py'), '--port', String(port)],
                          { encoding: 'utf8' });
      assert.equal(s.status, 1);
      assert.equal(s.stderr.trim().split('\n').length, 1, s.stderr);
      assert.match(s.stderr, /in use.*PORT=/);
    } finally {
      taken.close();
    }
  });
});
