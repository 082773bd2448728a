// The page's Record, Save as GIF and Save recording: a walk recorded in the page (Record pressed
// at its title, then before the next walk), both files saved as a user saves them, and the
// recording played back by the native walk_gif: the page's GIF, decoded by Pillow, equals the
// headless playback's GIF.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import {
  atTitle, moveTo, nativeBin, openPage, scratchDir, siteAndBrowser, sleep, waitForStatus,
} from './lib.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const shared = siteAndBrowser();

async function saved(dir, name, timeoutMs = 20000) {
  const file = path.join(dir, name);
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (fs.existsSync(file) && !fs.readdirSync(dir).some((f) => f.endsWith('.crdownload')))
      return file;
    await sleep(100);
  }
  throw new Error(`${name} was not saved`);
}

// The recorded walk, both files saved, and the page's GIF compared with the headless playback.
async function walkAndCompare(page, dir) {
  await moveTo(page, 320, 200);
  await page.mouse.down();
  await page.mouse.up();
  for (const [x, y, ms] of [[320, 80, 700], [120, 200, 400], [320, 300, 600], [520, 150, 300]]) {
    await moveTo(page, x, y);
    await sleep(ms);
  }
  await page.mouse.down();
  await page.keyboard.press('3');
  await sleep(300);
  await page.mouse.up();
  await moveTo(page, 320, 200);
  await sleep(300);
  await page.mouse.down({ button: 'right' });
  await page.mouse.up({ button: 'right' });
  await waitForStatus(page, /has ended/);
  await page.waitForSelector('#save-gif:not([hidden])');
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  await page.click('#save-gif');
  await page.click('#save-recording');
  const gif = await saved(dir, 'korvath-walk.gif');
  const recording = await saved(dir, 'korvath-walk.txt');
  assert.match(fs.readFileSync(recording, 'utf8').split('\n')[0],
               /^# korvath 1\.0 maze_windowed depth=8 screen=1024x768 refresh=60$/);

  const headless = path.join(dir, 'headless.gif');
  const played = spawnSync(path.join(nativeBin, 'walk_gif'), [recording, headless],
                           { encoding: 'utf8', timeout: 120000 });
  assert.equal(played.status, 0, played.stderr);
  assert.doesNotMatch(played.stderr, /was recorded with/, 'the playback finds nothing that differs');
  const compared = spawnSync('/usr/bin/python3', [path.join(here, 'compare_gifs.py'), gif, headless],
                             { encoding: 'utf8', timeout: 120000 });
  assert.equal(compared.status, 0, compared.stdout + compared.stderr);
  console.log(compared.stdout.trim());
  return compared.stdout;
}

test('a walk recorded in the page: its GIF equals the headless playback of its recording', async () => {
  const { page, errors } = await openPage(shared.browser, shared.url + 'index.html');
  await waitForStatus(page, atTitle);
  // During a walk: the GIF from the picture shown now.
  await page.click('#record');
  await page.waitForFunction(() => document.getElementById('record').textContent === 'Stop recording');
  const during = scratchDir('during');
  assert.doesNotMatch(await walkAndCompare(page, during), /from picture 1,/);
  // Before a walk: the next walk's GIF from its first picture.
  await page.click('#record');
  await page.waitForFunction(() => document.getElementById('record').textContent === 'Stop recording');
  await page.click('#again');
  await waitForStatus(page, atTitle);
  const before = scratchDir('before');
  assert.match(await walkAndCompare(page, before), /from picture 1,/);
  assert.deepEqual(errors, []);
  for (const dir of [during, before]) fs.rmSync(dir, { recursive: true, force: true });
  await page.close();
});
