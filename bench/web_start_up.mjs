// The pages' start-up in the system's Chromium, for the record (not a test): the time from the
// start of the .wasm's fetch to the program's title (the status line asks for the click),
// against the time the .wasm took from the start of its fetch to the end of its compiling; and
// beside them the title from the start of navigation, and the page's title (the window's
// caption the program sets) from it. The full-screen page starts its program at its first
// click, so its times run from that click, not from the .wasm's fetch. Each page is opened afresh (no cache, no service worker),
// median of 10 runs. Needs the site (scripts/web.sh --build) and tests/web's packages (npm ci
// there).
//   node bench/web_start_up.mjs [runs]
import { launchBrowser, serveSite } from '../tests/web/lib.mjs';

const runs = Number(process.argv[2] || 10);
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

// Marks, on the fresh page: the end of every WebAssembly.compile and the moment the status
// line first asks for the click.
function watch() {
  window.startUp = {};
  for (const name of ['compile', 'compileStreaming']) {
    const compile = WebAssembly[name];
    WebAssembly[name] = (source) => compile(source).then((m) => {
      window.startUp.compiled = window.startUp.compiled || performance.now();
      return m;
    });
  }
  // The caption, which the program sets as the page's title when its window opens.
  const title = Object.getOwnPropertyDescriptor(Document.prototype, 'title');
  Object.defineProperty(Document.prototype, 'title', {
    get() { return title.get.call(this); },
    set(v) {
      window.startUp.caption = window.startUp.caption || performance.now();
      title.set.call(this, v);
    },
  });
  // The full-screen page starts its program at the first click.
  document.addEventListener('click', () => { window.startUp.click = window.startUp.click || performance.now(); },
                            true);
  new MutationObserver(() => {
    const status = document.getElementById('status');
    if (status && !window.startUp.title && status.textContent === 'Click the picture to start')
      window.startUp.title = performance.now();
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

const site = await serveSite();
const chrome = await launchBrowser();
try {
  console.log('| page | .wasm fetched and compiled (ms) | its fetch (or the click) to the title (ms) | ratio | title after the compile (ms) | navigation to the title (ms) | the same to the caption (ms) |');
  console.log('|---|---|---|---|---|---|---|');
  for (const name of ['index.html', 'fullscreen.html']) {
    const title = [], wasm = [], after = [], fromFetch = [], caption = [];
    for (let r = 0; r < runs; ++r) {
      const context = await chrome.browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width: 1000, height: 800 });
      await page.evaluateOnNewDocument(watch);
      await page.goto(site.url + name);
      if (name === 'fullscreen.html') await page.click('#start');
      await page.waitForFunction(() => window.startUp.title, { timeout: 20000, polling: 10 });
      const m = await page.evaluate(() => {
        const entry = performance.getEntriesByType('resource').find((e) => e.name.endsWith('.wasm'));
        return { ...window.startUp, fetchStart: entry.fetchStart };
      });
      title.push(m.title);
      wasm.push(m.compiled - m.fetchStart);
      after.push(m.title - m.compiled);
      const from = m.click || m.fetchStart;
      fromFetch.push(m.title - from);
      caption.push(m.caption - from);
      await context.close();
    }
    const f = median(fromFetch), w = median(wasm);
    console.log(`| ${name} | ${w.toFixed(0)} | ${f.toFixed(0)} | ${(f / w).toFixed(2)} | ` +
                `${median(after).toFixed(0)} | ${median(title).toFixed(0)} | ${median(caption).toFixed(0)} |`);
  }
} finally {
  await chrome.close();
  await site.close();
}
