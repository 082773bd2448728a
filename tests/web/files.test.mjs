// The user's own wall image, picked with the file chooser or dropped on the page: a GIF made by
// ImageMagick is walked on as the headless host walks on it, and picked again walks again; a
// file that is not a GIF and a truncated GIF end with the program's own messages on the canvas
// and on the page, after which the bundled image, or the last one that walked, walks again.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  atTitle, headlessRun, moveTo, openPage, scratchDir, siteAndBrowser, statusText, waitForPicture,
  waitForStatus,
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

// The full-screen page shows its 640 x 480 picture in the page too, once the walk has ended.
const pages = {
  'index.html': { program: 'maze_windowed', cx: 320, cy: 200, view: {} },
  'fullscreen.html': { program: 'maze_fullscreen', cx: 320, cy: 240, view: { width: 1000, height: 800 } },
};

// What the headless host shows for a file (none: the bundled image): the title and the view.
function reference(page, file) {
  const p = pages[page];
  return headlessRun(p.program, `0 move ${p.cx} ${p.cy}
9 capture title
10 press left
11 release left
20 capture view
30 press right
`, file ? [file] : undefined);
}

async function pickFile(page, file, how = 'chooser') {
  if (how === 'chooser') await (await page.$('#file')).uploadFile(file);
  else await dropFile(page, file);
}

// The title and then the view of `ref`, as the headless host shows them.
async function walks(page, p, ref, what) {
  await moveTo(page, p.cx, p.cy);
  assert.equal(await waitForPicture(page, ref.picture('title')), null, 'title ' + what);
  await click(page, p.cx, p.cy);
  assert.equal(await waitForPicture(page, ref.picture('view')), null, 'view ' + what);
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

test('a GIF picked with the file chooser is walked on, and again when picked again', async () => {
  const p = pages['index.html'];
  const ref = reference('index.html', files.wall);
  const { page, errors } = await openPage(shared.browser, shared.url + 'index.html');
  await waitForStatus(page, atTitle);
  await pickFile(page, files.wall);
  await walks(page, p, ref, 'on the picked GIF');
  await waitForStatus(page, /^Walking on wall\.gif\.$/);
  // The same file once more: a new walk, from its title.
  await pickFile(page, files.wall);
  await walks(page, p, ref, 'on the same GIF picked again');
  // A bad file then: "Walk again" walks on the last image that walked, not on the bad one.
  await pickFile(page, files.bad);
  await waitForStatus(page, /could not be walked on/);
  assert.equal(await page.$eval('#again', (e) => e.hidden), false);
  await page.click('#again');
  await walks(page, p, ref, 'on the GIF, walked again after the bad file');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a GIF dropped on the full-screen page is walked on after a click', async () => {
  const p = pages['fullscreen.html'];
  const ref = reference('fullscreen.html', files.wall);
  const { page, errors } = await openPage(shared.browser, shared.url + 'fullscreen.html');
  await dropFile(page, files.wall);
  await page.waitForFunction(() => !document.getElementById('start').hidden);
  await page.click('#start');
  await waitForStatus(page, atTitle);
  await walks(page, p, ref, 'on the dropped GIF');
  await waitForStatus(page, /wall\.gif/);
  assert.deepEqual(errors, []);
  await page.close();
});

const badFiles = [
  { page: 'index.html', name: 'a file that is not a GIF', file: 'bad', how: 'chooser', message: 'not a GIF file (GIF87a)' },
  { page: 'index.html', name: 'a file that is not a GIF', file: 'bad', how: 'drop', message: 'not a GIF file (GIF87a)' },
  { page: 'index.html', name: 'a truncated GIF', file: 'truncated', how: 'chooser', message: 'corrupt GIF file' },
  { page: 'index.html', name: 'a truncated GIF', file: 'truncated', how: 'drop', message: 'corrupt GIF file' },
  { page: 'fullscreen.html', name: 'a file that is not a GIF', file: 'bad', how: 'chooser', message: 'not a GIF file (GIF87a)' },
  { page: 'fullscreen.html', name: 'a truncated GIF', file: 'truncated', how: 'drop', message: 'corrupt GIF file' },
];

for (const c of badFiles) {
  test(`${c.page}: ${c.name} (${c.how}) ends with its message, then the bundled image walks`, async () => {
    const p = pages[c.page];
    const file = files[c.file];
    // The program ends by itself: the last picture it showed is what stays on the canvas.
    const ref = headlessRun(p.program, `0 move ${p.cx} ${p.cy}\n5 capture end\n`, [file], 1);
    assert.match(ref.stderr, new RegExp(c.message.replace(/[()]/g, '\\$&')));
    const { page, log, errors } = await openPage(shared.browser, shared.url + c.page, p.view);
    if (c.page === 'index.html') await waitForStatus(page, atTitle);
    await pickFile(page, file, c.how);
    if (c.page === 'fullscreen.html') {
      await page.waitForFunction(() => !document.getElementById('start').hidden);
      await page.click('#start');
    }
    await waitForStatus(page, /could not be walked on/);
    // In the program's own words on the page, and as it showed them.
    const said = await statusText(page);
    assert.ok(said.startsWith(path.basename(file) + ' could not be walked on: '), said);
    assert.ok(said.includes(c.message), said);
    assert.ok(log.some((line) => line.includes(c.message)), `"${c.message}" in the console`);
    assert.equal(await waitForPicture(page, ref.picture('end')), null, 'the last picture the program showed');
    assert.equal(await page.evaluate(() => !!document.fullscreenElement), false, 'full screen left');
    assert.equal(await page.$eval('#again', (e) => e.hidden), false, 'Walk again, on the bundled image');
    assert.equal(await page.$eval('#bundled', (e) => e.hidden), false);
    await page.click('#bundled');
    await waitForStatus(page, atTitle);
    await walks(page, p, reference(c.page), 'on the bundled image');
    await waitForStatus(page, /^Walking\.$/);
    assert.deepEqual(errors, []);
    await page.close();
  });
}
