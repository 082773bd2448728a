// The side column and the walk's controls in Firefox (Debian's firefox-esr, driven by
// puppeteer-core over WebDriver BiDi): on every screen of the table, both pages, no column is
// wider inside than it shows and every control is in view without scrolling its column. (BiDi
// has no touch screen to emulate: the phones are their sizes and ratios, with a mouse.)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';
import puppeteer from 'puppeteer-core';
import { layoutProblems, scratchDir, serveSite } from './lib.mjs';

const firefox = process.env.FIREFOX || '/usr/bin/firefox-esr';

const screens = [
  { name: 'a phone', width: 390, height: 844, ratio: 3 },
  { name: 'a phone turned', width: 844, height: 390, ratio: 3 },
  { name: 'a laptop at 125%', width: 1536, height: 864, ratio: 1.25 },
  { name: 'a laptop at 150%', width: 1280, height: 720, ratio: 1.5 },
  { name: 'a desktop at 100%', width: 1920, height: 1080, ratio: 1 },
  { name: 'a laptop at 1366 x 768', width: 1366, height: 768, ratio: 1 },
];

let site, browser, page, profile;
before(async () => {
  site = await serveSite();
  profile = scratchDir('firefox');
  browser = await puppeteer.launch({ browser: 'firefox', executablePath: firefox, headless: true,
                                     userDataDir: profile });
  page = await browser.newPage();
});
after(async () => {
  await browser?.close();
  await site?.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

for (const name of ['index.html', 'fullscreen.html']) {
  describe(name, () => {
    for (const s of screens) {
      test(`${s.name}: no column overflows, every control in view`, async () => {
        await page.setViewport({ width: s.width, height: s.height, deviceScaleFactor: s.ratio });
        await page.goto(site.url + name, { waitUntil: 'load' });
        if (name === 'index.html')
          await page.waitForFunction(() => /^Click the picture/.test(document.getElementById('status').textContent),
                                     { timeout: 20000 });
        await page.evaluate(() => {
          for (const id of ['save-gif', 'save-recording']) {
            const a = document.getElementById(id);
            a.href = '#';
            a.hidden = false;
          }
        });
        assert.equal(await page.evaluate(() => innerWidth), s.width);
        const found = await layoutProblems(page);
        assert.deepEqual(found.problems, []);
        assert.ok(found.sizes.length >= 4, JSON.stringify(found.sizes));
      });
    }
  });
}
