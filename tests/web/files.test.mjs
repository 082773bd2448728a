// The user's own wall image, picked with the file chooser or dropped on the page: a GIF made by
// ImageMagick is walked on as the headless host walks on it; a file that is not a GIF and a
// truncated GIF end with the program's own messages on the canvas, and nothing uncaught.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  headlessRun, moveTo, openPage, scratchDir, siteAndBrowser, waitForPicture, waitForStatus,
} from './lib.mjs';

const shared = siteAndBrowser();
let dir;
const files = {};
before(async () => {
  dir = scratchDir('files');
  files.wall = path.join(dir, 'wall.gif');
  execFileSync('convert', ['-size', '128x128', '-seed', '7', 'plasma:red-blue', '-colors', '64',
                           'GIF87:' + files.wall]);
  const bytes = fs.readFileSync(files.wall);
  files.truncated = path.join(dir, 'truncated.gif');
  fs.writeFileSync(files.truncated, bytes.subarray(0, 300));
  files.bad = path.join(dir, 'notes.gif');
  fs.writeFileSync(files.bad, 'These are notes, not a picture.\n');
});
after(() => {
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// What the headless host shows for a file: the title and the view, or the messages it ends with.
function reference(file) {
  return headlessRun('maze_windowed', `0 move 320 200
9 capture title
10 press left
11 release left
20 capture view
30 press right
`, [file]);
}

async function click(page, x, y) {
  await moveTo(page, x, y);
  await page.mouse.down();
  await page.mouse.up();
}

// Drops a file on the middle of the page's stage, through the browser's own drag and drop.
async function dropFile(page, file) {
  const [x, y] = await page.$eval('#stage', (stage) => {
    const r = stage.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  const cdp = await page.createCDPSession();
  const data = { items: [], files: [file], dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop'])
    await cdp.send('Input.dispatchDragEvent', { type, x, y, data });
  await cdp.detach();
}

test('a GIF picked with the file chooser is walked on', async () => {
  const ref = reference(files.wall);
  const { page, errors } = await openPage(shared.browser, shared.url + 'index.html');
  await waitForStatus(page, /^Walking/);
  await (await page.$('#file')).uploadFile(files.wall);
  await waitForStatus(page, /wall\.gif/);
  await moveTo(page, 320, 200);
  assert.equal(await waitForPicture(page, ref.picture('title')), null, 'title');
  await click(page, 320, 200);
  assert.equal(await waitForPicture(page, ref.picture('view')), null, 'the view on the picked GIF');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a GIF dropped on the full-screen page is walked on after a click', async () => {
  const ref = headlessRun('maze_fullscreen', `0 move 320 240
9 capture title
10 press left
11 release left
20 capture view
30 press right
`, [files.wall]);
  const { page, errors } = await openPage(shared.browser, shared.url + 'fullscreen.html');
  await dropFile(page, files.wall);
  await page.waitForFunction(() => !document.getElementById('start').hidden);
  await page.click('#start');
  await waitForStatus(page, /wall\.gif/);
  await moveTo(page, 320, 240);
  assert.equal(await waitForPicture(page, ref.picture('title')), null, 'title');
  await click(page, 320, 240);
  assert.equal(await waitForPicture(page, ref.picture('view')), null, 'the view on the dropped GIF');
  assert.deepEqual(errors, []);
  await page.close();
});

const badFiles = [
  { name: 'a file that is not a GIF', file: () => files.bad, message: 'not a GIF file (GIF87a)' },
  { name: 'a truncated GIF', file: () => files.truncated, message: 'corrupt GIF file' },
];

for (const c of badFiles) {
  for (const how of ['chooser', 'drop']) {
    test(`${c.name} (${how}) ends with its message on the canvas`, async () => {
      // The program ends by itself: the last picture it showed is what stays on the canvas.
      const ref = headlessRun('maze_windowed', '0 move 320 200\n5 capture end\n', [c.file()]);
      assert.match(ref.stderr, new RegExp(c.message.replace(/[()]/g, '\\$&')));
      const { page, log, errors } = await openPage(shared.browser, shared.url + 'index.html');
      await waitForStatus(page, /^Walking/);
      if (how === 'chooser') await (await page.$('#file')).uploadFile(c.file());
      else await dropFile(page, c.file());
      await waitForStatus(page, /has ended/);
      assert.equal(await waitForPicture(page, ref.picture('end')), null, 'the messages as the program shows them');
      assert.ok(log.some((line) => line.includes(c.message)), `"${c.message}" in the console`);
      assert.equal(await page.$eval('#again', (e) => e.hidden), false);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
}
