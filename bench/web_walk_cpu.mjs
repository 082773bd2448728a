// The web pages' main-thread use, for the record (not a test): each page in the system's
// Chromium at the title, walking with the pointer off centre (the viewer turns, so the view
// changes every frame) and standing still (pointer at the centre, the same view every frame),
// each over a few seconds, by Chromium's own task durations. Beside them the floors: a page
// that does nothing but ask for every animation frame (what the browser itself costs a still
// view, whose every present waits for a frame), and one that also puts the 3D view's
// rectangle (576 x 336) of a canvas of the same size at every frame (what it costs a walk).
// Needs the site (scripts/web.sh --build) and tests/web's packages (npm ci there).
//   node bench/web_walk_cpu.mjs [seconds]
import {
  atTitle, launchBrowser, moveTo, openPage, serveSite, sleep, waitForStatus,
} from '../tests/web/lib.mjs';

const seconds = Number(process.argv[2] || 5);

async function busy(page) {
  const m0 = await page.metrics();
  const t0 = Date.now();
  await sleep(seconds * 1000);
  const m1 = await page.metrics();
  return (m1.TaskDuration - m0.TaskDuration) / ((Date.now() - t0) / 1000);
}

// The floor pages: the same canvas, and at every frame nothing, or a few bytes changed and
// the rectangle put.
const floorPage = (width, height, put) => `<!doctype html><canvas id="c" width="${width}"
height="${height}"></canvas><script>
const context = document.getElementById('c').getContext('2d', { alpha: false });
const image = new ImageData(${width}, ${height});
let frame = 0;
const step = () => {
  if (${put}) {
    for (let i = 0; i < image.data.length; i += 4096) image.data[i] = frame & 255;
    context.putImageData(image, 0, 0, 32, ${height / 2 - 168}, 576, 336);
  }
  ++frame;
  requestAnimationFrame(step);
};
requestAnimationFrame(step);
</script>`;

const site = await serveSite();
const chrome = await launchBrowser();
try {
  for (const [name, width, height] of [['index.html', 640, 400], ['fullscreen.html', 640, 480]]) {
    // Room for the whole picture at factor 1 on both pages.
    const { page } = await openPage(chrome.browser, site.url + name, { width: 1000, height: 800 });
    if (name === 'fullscreen.html') await page.click('#start');
    await waitForStatus(page, atTitle);
    await moveTo(page, width / 2, height / 2);
    await sleep(2000);  // the compiler's background tier-up of the fresh module settles
    const title = await busy(page);
    await page.mouse.down();
    await page.mouse.up();
    await sleep(500);
    const still = await busy(page);
    await moveTo(page, width / 2 + 80, height / 2);
    await sleep(500);
    const walking = await busy(page);
    const pct = (v) => (100 * v).toFixed(1) + '%';
    console.log(`${name}: main thread busy at the title ${pct(title)}, still view ${pct(still)}, ` +
                `walking ${pct(walking)} (${seconds} s each)`);
    await page.close();
    const floors = [];
    for (const put of [false, true]) {
      const floor = await chrome.browser.newPage();
      await floor.setViewport({ width: 1000, height: 800 });
      await floor.setContent(floorPage(width, height, put));
      await sleep(1000);
      floors.push(pct(await busy(floor)));
      await floor.close();
    }
    console.log(`  the floors: a page asking for every frame ${floors[0]}, and putting ` +
                `${width} x ${height}'s 3D view in each ${floors[1]}`);
  }
} finally {
  await chrome.close();
  await site.close();
}
