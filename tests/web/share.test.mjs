// A walk as a link: a walk recorded in the page, its link opened in a fresh profile, plays
// every picture equal to the headless playback of the same recording, then the visitor steers;
// a recording of a real SDL window made into a link by walk_link plays the same way; links of
// 10, 30 and 60 s of continuous steering made by walk_link and by the page decode the same,
// within a chat message's length; cut, edited, unknown-version and oversized links each say
// their one line and leave a page that walks.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import {
  atTitle, moveTo, nativeBin, openPage, readPng, scratchDir, siteAndBrowser, sleep, statusText,
  stepFrames, steppedFrames, waitForStatus,
} from './lib.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const shared = siteAndBrowser();

// FNV-1a over the pixels' colours, in the page and here alike.
function hashOf(rgb) {
  let h = 0x811c9dc5;
  for (let i = 0; i < rgb.length; ++i) {
    const v = rgb[i];
    h = Math.imul(h ^ (v & 0xff), 16777619);
    h = Math.imul(h ^ ((v >> 8) & 0xff), 16777619);
    h = Math.imul(h ^ (v >> 16), 16777619);
  }
  return h >>> 0;
}

async function canvasHash(page) {
  return page.evaluate((hashSource) => {
    const hash = new Function('return ' + hashSource)();
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const rgb = new Uint32Array(c.width * c.height);
    for (let i = 0; i < rgb.length; ++i) rgb[i] = d[4 * i] << 16 | d[4 * i + 1] << 8 | d[4 * i + 2];
    return hash(rgb);
  }, hashOf.toString());
}

// The script a link carries, as the page reads it.
async function scriptOfLink(page, link) {
  const fragment = link.slice(link.indexOf('#') + 1);
  return page.evaluate(async (f) => {
    const got = await window.korvathLink.read(f);
    return got.problem || window.korvathLink.scriptOf(got.walk);
  }, fragment);
}

// The headless playback of a script with a capture of every picture up to its last action:
// the pictures' hashes by frame.
function headlessPictures(script, program = 'maze_windowed') {
  const dir = scratchDir('share-headless');
  const lines = script.trimEnd().split('\n');
  const last = Math.max(...lines.filter((l) => /^\d/.test(l)).map((l) => Number(l.split(' ')[0])));
  const withCaptures = lines.concat(Array.from({ length: last + 1 }, (_, f) => `${f} capture c${f}`));
  fs.writeFileSync(path.join(dir, 'walk.script'), withCaptures.join('\n') + '\n');
  const r = spawnSync(path.join(nativeBin, program), [path.join(nativeBin, 'image.mur')], {
    cwd: dir, encoding: 'utf8', timeout: 120000,
    env: { ...process.env, KORVATH_HOST: 'headless', KORVATH_SCRIPT: path.join(dir, 'walk.script'),
           KORVATH_CAPTURE: dir } });
  assert.equal(r.status, 0, r.stderr);
  const pictures = [];
  for (let f = 0; f <= last; ++f) {
    const file = path.join(dir, `c${f}.png`);
    if (fs.existsSync(file)) pictures.push(hashOf(readPng(file).rgb));
  }
  fs.rmSync(dir, { recursive: true, force: true });
  return pictures;
}

// Opens a link in a fresh profile with the display's frames stepped by hand, watches the
// shared walk picture by picture until it is the visitor's turn, and checks it against the
// headless playback; then the visitor's pointer steers.
async function watchAndCompare(link, expected) {
  const context = await shared.browser.createBrowserContext();
  const { page, errors } = await openPage(context, link, { before: steppedFrames });
  await waitForStatus(page, /^A shared walk of \d+ s: click to watch$/);
  const title = await canvasHash(page);
  await moveTo(page, 320, 200);
  // The display's frames held from before the click, so that no picture passes unseen.
  const held = stepFrames(page, 0);
  await page.mouse.down();
  await page.mouse.up();
  await held;
  const seen = [await canvasHash(page)];
  for (let i = 0; i < 20000 && !/^Your turn/.test(await statusText(page)); ++i) {
    await stepFrames(page, 1);
    seen.push(await canvasHash(page));
  }
  assert.match(await statusText(page), /^Your turn/);
  // The last picture may be the visitor's already; the first ones may still be the title, and
  // the walk may stand still for its first pictures, so the two are lined up at the first
  // picture that changed, then compared picture for picture.
  const played = seen.slice(0, -1);
  while (played.length && played[0] === title) played.shift();
  const change = played.findIndex((h, i) => i > 0 && h !== played[i - 1]);
  assert.ok(change > 0, 'the shared walk showed no change');
  const after = expected.lastIndexOf(title);
  let offset = -1;
  for (let j = after + 2; j < expected.length && offset < 0; ++j)
    if (expected[j] === played[change] && expected[j - 1] === played[change - 1]) offset = j - change;
  assert.ok(offset >= 0, 'the shared walk\'s first change is not one of the headless playback');
  let differ = -1;
  for (let i = 0; i < played.length && differ < 0; ++i) if (played[i] !== expected[offset + i]) differ = i;
  assert.equal(differ, -1, `picture ${differ} of ${played.length} differs from the headless playback ` +
               `(pictures ${played.slice(0, differ + 2)}, headless from ${offset}: ${expected.slice(offset, offset + differ + 2)})`);
  assert.ok(played.length > 60, `only ${played.length} pictures were played`);
  // The visitor steers: the pointer far to the left turns the view.
  const before = await canvasHash(page);
  await moveTo(page, 40, 200);
  await stepFrames(page, 10);
  assert.notEqual(await canvasHash(page), before, 'the visitor\'s pointer did not steer');
  assert.deepEqual(errors, []);
  await context.close();
  return played.length;
}

test('a walk recorded in the page plays from its link in a fresh profile as headless', async () => {
  const context = await shared.browser.createBrowserContext();
  const { page, errors } = await openPage(context, shared.url + 'index.html');
  await context.overridePermissions(shared.url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await waitForStatus(page, atTitle);
  await moveTo(page, 320, 200);
  await page.mouse.down();
  await page.mouse.up();
  // Steering all the time: a slow circle about the centre, a move at each of the page's frames.
  for (let i = 0; i < 150; ++i) {
    const t = i / 25;
    await moveTo(page, Math.round(320 + 150 * Math.sin(t)), Math.round(200 - 90 * Math.cos(0.7 * t)));
    await sleep(16);
  }
  await page.mouse.down({ button: 'right' });
  await page.mouse.up({ button: 'right' });
  await waitForStatus(page, /has ended/);
  await page.waitForSelector('#copy-link:not([hidden])');
  await page.click('#copy-link');
  await page.waitForSelector('#link:not([hidden])');
  const link = await page.$eval('#link', (e) => e.value);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
  assert.match(link, /^http:\/\/127\.0\.0\.1:\d+\/index\.html#walk=v1\.[A-Za-z0-9_-]+$/);
  assert.match(await page.$eval('#share-line', (e) => e.textContent), /^The link is copied/);
  const script = await scriptOfLink(page, link);
  assert.match(script, /^# korvath 1\.0 maze_windowed depth=8 screen=1024x768 refresh=60\n/);
  assert.deepEqual(errors, []);
  await context.close();
  const count = await watchAndCompare(link, headlessPictures(script));
  console.log(`a page walk's link of ${link.length} characters played ${count} pictures as headless`);
});

test('korvath --link of a recording of the SDL window plays in the page as headless', async () => {
  const dir = scratchDir('share-sdl');
  const recording = path.join(dir, 'walk.txt');
  const made = spawnSync('/usr/bin/python3', [path.join(here, 'sdl_recording.py'), '--bin', nativeBin,
                                              '--out', recording], { encoding: 'utf8', timeout: 120000 });
  assert.equal(made.status, 0, made.stdout + made.stderr);
  const linked = spawnSync(path.join(nativeBin, 'walk_link'), [recording, '--base', shared.url],
                           { encoding: 'utf8' });
  assert.equal(linked.status, 0, linked.stderr);
  const link = linked.stdout.trim();
  const { page } = await openPage(shared.browser, shared.url + 'index.html');
  const script = await scriptOfLink(page, link);
  await page.close();
  assert.match(script, /^# korvath 1\.0 maze_windowed depth=8 screen=1024x768 refresh=60\n/);
  const count = await watchAndCompare(link, headlessPictures(script));
  console.log(`the SDL window's walk, a link of ${link.length} characters, played ${count} pictures as headless`);
  fs.rmSync(dir, { recursive: true, force: true });
});

// Continuous steering: a move at every frame along a wandering path, as a hand gives it.
function steeringScript(seconds) {
  const lines = ['100 move 320 200', '100 press left', '100 release left'];
  let seed = 12345;
  const random = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32);
  let x = 320, y = 200, vx = 0, vy = 0;
  for (let f = 101; f < 101 + 60 * seconds; ++f) {
    vx = 0.9 * vx + (random() - 0.5) * 6 + (320 - x) * 0.01;
    vy = 0.9 * vy + (random() - 0.5) * 4 + (200 - y) * 0.01;
    x = Math.min(639, Math.max(0, Math.round(x + vx)));
    y = Math.min(399, Math.max(0, Math.round(y + vy)));
    lines.push(`${f} move ${x} ${y}`);
  }
  lines.push(`${101 + 60 * seconds} press right`, `${101 + 60 * seconds} release right`);
  return lines.join('\n') + '\n';
}

test('links of 10, 30 and 60 s of steering: the tool\'s and the page\'s decode the same, 30 s within 4,000 characters', async () => {
  const { page, errors } = await openPage(shared.browser, shared.url + 'index.html');
  const lengths = [];
  for (const seconds of [10, 30, 60]) {
    // The real recording of that walk, first line and files read included.
    const dir = scratchDir('share-steer');
    fs.writeFileSync(path.join(dir, 'walk.script'), steeringScript(seconds));
    const recording = path.join(dir, 'walk.txt');
    const r = spawnSync(path.join(nativeBin, 'maze_windowed'), [path.join(nativeBin, 'image.mur')], {
      cwd: dir, encoding: 'utf8', timeout: 120000,
      env: { ...process.env, KORVATH_HOST: 'headless', KORVATH_SCRIPT: path.join(dir, 'walk.script'),
             KORVATH_RECORD: recording, KORVATH_REFRESH: '0' } });
    assert.equal(r.status, 0, r.stderr);
    const text = fs.readFileSync(recording, 'utf8');
    const tool = spawnSync(path.join(nativeBin, 'walk_link'), [recording, '--base', shared.url], { encoding: 'utf8' });
    assert.equal(tool.status, 0, tool.stderr);
    const fromTool = tool.stdout.trim();
    const fromPage = await page.evaluate((t, base) => window.korvathLink.linkOf(t, base), text, shared.url);
    const [a, b] = [await scriptOfLink(page, fromTool), await scriptOfLink(page, fromPage)];
    assert.equal(a, b, 'the page reads the tool\'s link otherwise than its own');
    const moves = text.split('\n').filter((l) => / move /.test(l)).length;
    assert.equal(a.split('\n').filter((l) => / move /.test(l)).length, moves);
    lengths.push(`${seconds} s: ${fromTool.length} characters (the page's ${fromPage.length}), ${moves} moves, recording ${text.length} bytes`);
    if (seconds === 30) assert.ok(fromTool.length <= 4000, `30 s of steering is a link of ${fromTool.length} characters`);
    fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log('links of continuous steering: ' + lengths.join('; '));
  assert.deepEqual(errors, []);
  await page.close();
});

test('cut, edited, unknown-version and oversized links each say one line, and the page walks', async () => {
  const { page } = await openPage(shared.browser, shared.url + 'index.html');
  const good = await page.evaluate((t) => window.korvathLink.linkOf(t), steeringScript(3));
  await page.close();
  const data = good.slice(good.indexOf('#walk=v1.') + 9);
  const middle = data.length >> 1;
  const flip = (c) => (c === 'A' ? 'B' : 'A');
  const cases = [
    ['cut', data.slice(0, middle), /is cut short|was changed on the way/],
    ['cut at a block', data.slice(0, -3), /is cut short|was changed on the way/],
    ['edited', data.slice(0, middle) + flip(data[middle]) + data.slice(middle + 1), /was changed on the way/],
    ['not base64url', data.slice(0, middle) + '*' + data.slice(middle), /not one this page can read/],
    ['unknown version', null, /is of version 2, which this page does not know/],
    ['oversized', 'A'.repeat(70000), /is longer than 64 KB/],
  ];
  for (const [name, body, said] of cases) {
    const fragment = name === 'unknown version' ? 'walk=v2.' + data : 'walk=v1.' + body;
    const { page: p, errors } = await openPage(shared.browser, shared.url + 'index.html#' + fragment);
    await p.waitForSelector('#share-line:not([hidden])', { timeout: 10000 });
    const line = await p.$eval('#share-line', (e) => e.textContent);
    assert.match(line, said, `${name}: ${line}`);
    assert.match(line, /the page works as without it\.$/, name);
    assert.ok(!line.includes('\n'), name);
    await waitForStatus(p, atTitle);
    assert.deepEqual(errors, [], name);
    await p.close();
  }
});

test('links changed at random read as a walk or as one line, never otherwise', async () => {
  const { page, errors } = await openPage(shared.browser, shared.url + 'index.html');
  const outcomes = await page.evaluate(async (text) => {
    const share = window.korvathLink;
    const good = (await share.linkOf(text)).split('#')[1];
    const letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
    let seed = 7;
    const random = (n) => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) % n);
    const seen = { walk: 0, line: 0, other: [] };
    for (let i = 0; i < 400; ++i) {
      let f = good;
      for (let k = 1 + random(3); k > 0; --k) {
        const at = 8 + random(f.length - 8);
        const how = random(3);
        if (how === 0) f = f.slice(0, at) + letters[random(64)] + f.slice(at + 1);
        else if (how === 1) f = f.slice(0, at);
        else f = f.slice(0, at) + letters[random(64)] + f.slice(at);
      }
      try {
        const got = await share.read(f);
        if (got.walk) share.scriptOf(got.walk), ++seen.walk;
        else if (/^This link to a walk [^\n]*; the page works as without it\.$/.test(got.problem)) ++seen.line;
        else seen.other.push(got.problem);
      } catch (e) {
        seen.other.push(String(e));
      }
    }
    return seen;
  }, steeringScript(2));
  assert.deepEqual(outcomes.other, []);
  assert.ok(outcomes.line > 300, `only ${outcomes.line} of 400 changed links were refused`);
  assert.deepEqual(errors, []);
  await page.close();
});
