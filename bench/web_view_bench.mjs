// The view benchmark in the system's Chromium, for the record (not a test): web_view_bench
// (the 3D frame at each named state against a memset and a memcpy of the work screen, in the
// same page) in the plain WebAssembly build and in the one for WebAssembly SIMD, side by side.
// Builds web_view_bench in both of scripts/web.sh's trees (build-emscripten and
// build-emscripten-simd, which scripts/web.sh --build makes); needs tests/web's packages
// (npm ci there).
//   node bench/web_view_bench.mjs
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser, scratchDir, serveSite } from '../tests/web/lib.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const builds = [['plain', 'build-emscripten'], ['simd', 'build-emscripten-simd']];
const dir = scratchDir('view-bench');
const env = { ...process.env, NODE_PATH: '/usr/share/nodejs' };
for (const [name, tree] of builds) {
  execFileSync('cmake', ['--build', path.join(root, tree), '--target', 'web_view_bench'],
               { env, stdio: 'inherit' });
  fs.mkdirSync(path.join(dir, name));
  for (const ext of ['js', 'wasm'])
    fs.copyFileSync(path.join(root, tree, 'bin', 'web_view_bench.' + ext),
                    path.join(dir, name, 'web_view_bench.' + ext));
  // The program runs on the page's own host; the presents find no events queued.
  fs.writeFileSync(path.join(dir, name, 'index.html'), `<!doctype html><meta charset="utf-8">
<script src="web_view_bench.js"></script><script>
window.lines = [];
window.done = korvathProgram({ korvath: { queue: [] }, print: (t) => window.lines.push(t),
                               printErr: (t) => console.warn(t) }).then(() => true);
</script>`);
}

const site = await serveSite(dir);
const chrome = await launchBrowser();
const results = {};
try {
  for (const [name] of builds) {
    const page = await chrome.browser.newPage();
    await page.goto(site.url + name + '/index.html');
    await page.waitForFunction(() => window.lines.some((l) => l.startsWith('floor_us')),
                               { timeout: 120000, polling: 200 });
    results[name] = Object.fromEntries((await page.evaluate(() => window.lines))
      .map((l) => l.split(' ')).map(([k, v]) => [k, Number(v)]));
    await page.close();
  }
} finally {
  await chrome.close();
  await site.close();
}
console.log('| state | SIMD | plain |\n|---|---|---|');
for (const state of Object.keys(results.plain)) {
  if (state === 'floor_us') continue;
  console.log(`| ${state} | ${results.simd[state].toFixed(2)} | ${results.plain[state].toFixed(2)} |`);
}
const worst = (r) => Math.max(...Object.entries(r).filter(([k]) => k !== 'floor_us').map(([, v]) => v));
console.log(`| worst | ${worst(results.simd).toFixed(2)} | ${worst(results.plain).toFixed(2)} |`);
console.log(`floor (memset + memcpy of the work screen): ${results.simd.floor_us} us (SIMD page), ` +
            `${results.plain.floor_us} us (plain page)`);
