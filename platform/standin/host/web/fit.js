// Where the page shows the picture, and how large. Two ways:
// - "sharp": below a device pixel ratio of 2 every picture pixel is the same square of whole
//   device pixels, the largest that fits, on whole device pixels of the page; from 2 up device
//   pixels are too small to matter and the picture is as large as fits in its proportions, as
//   it is where not even one device pixel per picture pixel fits: it is never cut.
// - "fill": as large as fits in its proportions and still sharp: the picture is copied,
//   nearest, into a second canvas of the next whole factor above that size, which the browser
//   scales down smoothly, so only the edges of each pixel's block are blended.
// Full screen (the stage in the browser's full screen, or the installed app, which opens full
// screen) shows the way the user chose with the page's "Full screen" control, kept in
// localStorage: "fill" unless they chose "sharp". The page in a window is always sharp. In
// full screen the walk's controls go beside the picture or below it, wherever it is larger.
// shell.js calls layout() whenever the space may have changed and drawn() after every
// rectangle that went to the canvas.
'use strict';

window.korvathFit = (() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const picture = $('picture');
  const stage = $('stage');
  const choice = $('fit');
  const storageKey = 'korvath-full-screen';

  let chosen = 'fill';
  try {
    if (localStorage.getItem(storageKey) === 'sharp') chosen = 'sharp';
  } catch (e) { /* storage refused: the default */ }
  if (choice) {
    choice.value = chosen;
    choice.addEventListener('change', () => {
      chosen = choice.value === 'sharp' ? 'sharp' : 'fill';
      try {
        localStorage.setItem(storageKey, chosen);
      } catch (e) { /* kept for this visit only */ }
      layout();
    });
  }

  // The second canvas of "fill", made when first needed; `factor` its whole factor (0 when
  // it is not shown).
  let big = null, bigContext = null, factor = 0;

  const installed = matchMedia('(display-mode: fullscreen)');
  function fullScreen() { return document.fullscreenElement === stage || installed.matches; }
  function filling() { return fullScreen() && chosen === 'fill'; }

  // The picture's size in device pixels within free device pixels.
  function size(w, h, freeW, freeH, ratio, fill) {
    const f = Math.floor(Math.min(freeW / w, freeH / h) + 1e-6);
    if (!fill && ratio < 2 && f >= 1) return [w * f, h * f];
    if (freeW * h <= freeH * w) {
      const dw = Math.floor(freeW + 1e-6);
      return [dw, Math.round(dw * h / w)];
    }
    const dh = Math.floor(freeH + 1e-6);
    return [Math.round(dh * w / h), dh];
  }

  // In full screen, the controls beside the picture when it is larger so (a wide screen), else
  // below it.
  function arrange(ratio, fill) {
    let beside = false;
    if (fullScreen()) {
      const width = (r) => size(canvas.width, canvas.height, Math.max(1, r.width * ratio),
                                Math.max(1, r.height * ratio), ratio, fill)[0];
      stage.classList.remove('beside');
      const below = width(picture.getBoundingClientRect());
      stage.classList.add('beside');
      beside = width(picture.getBoundingClientRect()) > below;
    }
    stage.classList.toggle('beside', beside);
  }

  function place(element, left, top, deviceW, deviceH, ratio, r) {
    element.style.width = deviceW / ratio + 'px';
    element.style.height = deviceH / ratio + 'px';
    element.style.left = left / ratio - r.left + 'px';
    element.style.top = top / ratio - r.top + 'px';
  }

  function layout() {
    const w = canvas.width, h = canvas.height;
    const ratio = window.devicePixelRatio || 1;
    const fill = filling();
    stage.classList.toggle('full', fullScreen());
    arrange(ratio, fill);
    const r = picture.getBoundingClientRect();
    const freeW = Math.max(1, r.width * ratio), freeH = Math.max(1, r.height * ratio);  // device pixels
    const [deviceW, deviceH] = size(w, h, freeW, freeH, ratio, fill);
    const left = Math.round(r.left * ratio + (freeW - deviceW) / 2);
    const top = Math.max(Math.round(r.top * ratio), Math.round(r.top * ratio + (freeH - deviceH) / 2));
    place(canvas, left, top, deviceW, deviceH, ratio, r);
    // The picture canvas stays where it is shown, under the second one: the pointer and the
    // focus are its own.
    const n = Math.max(1, Math.ceil(deviceW / w - 1e-6));
    const whole = deviceW === w * n && deviceH === h * n;
    const before = factor;
    factor = fill && !whole ? n : 0;
    if (factor) {
      if (!big) {
        big = document.createElement('canvas');
        big.className = 'fill';
        big.setAttribute('aria-hidden', 'true');
        canvas.after(big);
        bigContext = big.getContext('2d', { alpha: false });
      }
      if (big.width !== w * n || big.height !== h * n || before !== factor) {
        big.width = w * n;
        big.height = h * n;
        copy(0, 0, w, h);
      }
      place(big, left, top, deviceW, deviceH, ratio, r);
    }
    if (big) big.hidden = !factor;
    canvas.classList.add('placed');
  }

  function copy(x, y, w, h) {
    bigContext.imageSmoothingEnabled = false;
    bigContext.drawImage(canvas, x, y, w, h, x * factor, y * factor, w * factor, h * factor);
  }

  // A rectangle of the picture changed: the second canvas takes it too.
  function drawn(x, y, w, h) {
    if (factor && w > 0 && h > 0) copy(x, y, w, h);
  }

  document.addEventListener('fullscreenchange', layout);
  installed.addEventListener('change', layout);
  return { layout, drawn };
})();
