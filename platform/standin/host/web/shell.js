// The page's side of the web host (web_host.cpp): runs the page's program, one instance per
// walk, and gives each instance `korvath`, the object its host talks to. Page events are only
// queued here; the program takes them when it polls or wakes from a wait.
'use strict';

(() => {
  const program = document.body.dataset.program;
  const fullscreenPage = program === 'maze_fullscreen';
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const stage = $('stage');
  const status = $('status');
  const again = $('again');
  const startButton = $('start');
  const box = $('box');
  const context = canvas.getContext('2d', { alpha: false });

  const WM_KEYDOWN = 0x100, WM_KEYUP = 0x101, WM_SYSKEYDOWN = 0x104, WM_SYSKEYUP = 0x105;
  const WM_MOUSEMOVE = 0x200, WM_LBUTTONDOWN = 0x201, WM_LBUTTONUP = 0x202;
  const WM_RBUTTONDOWN = 0x204, WM_RBUTTONUP = 0x205;
  const MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8;
  const EVENT_POINTER = 1, EVENT_KEY = 2, EVENT_CLOSE = 3, EVENT_FOCUS = 4;

  // KeyboardEvent.code (the key's place) to virtual-key codes.
  const keyCodes = (() => {
    const m = {
      Enter: 0x0d, NumpadEnter: 0x0d, Escape: 0x1b, Backspace: 0x08, Tab: 0x09, Space: 0x20,
      Minus: 0xbd, Equal: 0xbb, BracketLeft: 0xdb, BracketRight: 0xdd, Backslash: 0xdc,
      IntlBackslash: 0xe2, Semicolon: 0xba, Quote: 0xde, Backquote: 0xc0, Comma: 0xbc,
      Period: 0xbe, Slash: 0xbf, CapsLock: 0x14, Insert: 0x2d, Home: 0x24, PageUp: 0x21,
      Delete: 0x2e, End: 0x23, PageDown: 0x22, ArrowRight: 0x27, ArrowLeft: 0x25,
      ArrowDown: 0x28, ArrowUp: 0x26, NumpadDivide: 0x6f, NumpadMultiply: 0x6a,
      NumpadSubtract: 0x6d, NumpadAdd: 0x6b, NumpadDecimal: 0x6e, ControlLeft: 0x11,
      ControlRight: 0x11, ShiftLeft: 0x10, ShiftRight: 0x10, AltLeft: 0x12, AltRight: 0x12,
    };
    for (let i = 0; i < 10; ++i) {
      m['Digit' + i] = 0x30 + i;
      m['Numpad' + i] = 0x60 + i;
    }
    for (let i = 0; i < 26; ++i) m['Key' + String.fromCharCode(65 + i)] = 65 + i;
    for (let i = 1; i <= 12; ++i) m['F' + i] = 0x6f + i;
    return m;
  })();

  const wasmBinary = fetch(program + '.wasm').then((r) => {
    if (!r.ok) throw new Error(program + '.wasm: ' + r.status);
    return r.arrayBuffer();
  });
  const bundledImage = fetch('image.mur').then((r) => (r.ok ? r.arrayBuffer() : null), () => null);

  // The stand-in's desktop settings from the page's address, e.g. fullscreen.html?depth=16;
  // only these names pass, and the stand-in checks their values as it checks its environment.
  const settingNames = { depth: 'KORVATH_DEPTH', screen: 'KORVATH_SCREEN', refresh: 'KORVATH_REFRESH',
                         sound: 'KORVATH_SOUND', dib_orientation: 'KORVATH_DIB_ORIENTATION' };
  const settings = {};
  for (const [name, value] of new URLSearchParams(location.search))
    if (Object.hasOwn(settingNames, name)) settings[settingNames[name]] = value;

  let current = null;  // the running instance's korvath object
  let picked = null;   // { name, bytes }: the user's wall image, the walk's one argument

  function setStatus(text) { status.textContent = text; }

  // The largest whole factor at which the picture fits the stage, centred on whole pixels of
  // the page so that no pixel of the picture is split.
  function layout() {
    const w = canvas.width, h = canvas.height;
    const f = Math.max(1, Math.floor(Math.min(stage.clientWidth / w, stage.clientHeight / h)));
    const r = stage.getBoundingClientRect();
    canvas.style.width = w * f + 'px';
    canvas.style.height = h * f + 'px';
    canvas.style.left = Math.round(r.left + (r.width - w * f) / 2) - r.left + 'px';
    canvas.style.top = Math.max(0, Math.round(r.top + (r.height - h * f) / 2) - r.top) + 'px';
  }
  new ResizeObserver(layout).observe(stage);
  window.addEventListener('resize', layout);

  function makeHost() {
    const k = {
      queue: [],
      dead: false,
      exclusive: false,
      buttons: 0,
      active: true,
      wake: null,       // resolves the program's wait for an event
      frameWake: null,  // resolves the program's wait for the next frame
    };
    k.push = (event) => {
      if (k.dead) return;
      k.queue.push(event);
      const wake = k.wake;
      k.wake = null;
      if (wake) wake();
    };
    k.nextEvent = () => new Promise((resolve) => {
      if (k.queue.length) resolve();
      else k.wake = () => { if (!k.dead) resolve(); };
    });
    k.nextFrame = () => new Promise((resolve) => {
      let done = false;
      const go = () => {
        if (done || k.dead) return;
        done = true;
        k.frameWake = null;
        resolve();
      };
      k.frameWake = go;
      requestAnimationFrame(go);
    });
    // The host's RGBA pixels are read where they are in the program's memory: wrapped once,
    // and again only when the memory has grown (its buffer is then another one) or the
    // picture moved or changed size. Only the rectangle that changed goes to the canvas.
    k.draw = (heap, address, width, height, x, y, w, h) => {
      if (k.dead) return;
      const image = k.image;
      if (!image || image.data.buffer !== heap.buffer || k.imageAddress !== address ||
          image.width !== width || image.height !== height) {
        k.image = new ImageData(new Uint8ClampedArray(heap.buffer, address, width * height * 4),
                                width, height);
        k.imageAddress = address;
      }
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        layout();
        [x, y, w, h] = [0, 0, width, height];  // a canvas made anew holds nothing
      }
      context.putImageData(k.image, 0, 0, x, y, w, h);
    };
    k.window = (title, shown, exclusive) => {
      if (k.dead) return;
      if (title) document.title = title;
      k.exclusive = exclusive;
    };
    k.finished = () => ended(k, 'The walk has ended.');
    k.pointerVisible = (visible) => {
      if (!k.dead) canvas.style.cursor = visible ? '' : 'none';
    };
    k.messageBox = (caption, text) => new Promise((resolve) => {
      $('box-caption').textContent = caption;
      $('box-text').textContent = text;
      box.addEventListener('close', () => { if (!k.dead) resolve(); }, { once: true });
      box.showModal();
    });
    // Activation follows the page's focus and visibility. A waiting present gives way, so the
    // change reaches the program even while a hidden page has no frames.
    k.setActive = (active) => {
      if (k.dead || active === k.active) return;
      k.active = active;
      k.push([EVENT_FOCUS, active ? 1 : 0, 0, 0, 0]);
      if (k.frameWake) k.frameWake();
    };
    return k;
  }

  // Canvas pixels (the desktop's) of a page position, kept inside the picture.
  function pictureXY(event) {
    const r = canvas.getBoundingClientRect();
    const clamp = (v, n) => Math.min(n - 1, Math.max(0, Math.floor(v)));
    return [clamp((event.clientX - r.left) * canvas.width / r.width, canvas.width),
            clamp((event.clientY - r.top) * canvas.height / r.height, canvas.height)];
  }

  function pointer(message, event) {
    const k = current;
    if (!k || box.open) return;
    let flags = k.buttons;
    if (event.shiftKey) flags |= MK_SHIFT;
    if (event.ctrlKey) flags |= MK_CONTROL;
    const [x, y] = pictureXY(event);
    k.push([EVENT_POINTER, message, x, y, flags]);
  }

  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('mousedown', (e) => {
    const k = current;
    if (!k) return;
    e.preventDefault();
    canvas.focus();
    // The browser leaves full screen with the page (or on Escape); a click brings it back.
    if (fullscreenPage && k.exclusive && !document.fullscreenElement) enterFullscreen();
    k.setActive(true);
    if (e.button === 0) {
      k.buttons |= MK_LBUTTON;
      pointer(WM_LBUTTONDOWN, e);
    } else if (e.button === 2) {
      k.buttons |= MK_RBUTTON;
      pointer(WM_RBUTTONDOWN, e);
    }
  });
  // Releases and moves count anywhere while a button is held, as with a captured pointer.
  window.addEventListener('mouseup', (e) => {
    const k = current;
    if (!k) return;
    if (e.button === 0 && k.buttons & MK_LBUTTON) {
      k.buttons &= ~MK_LBUTTON;
      pointer(WM_LBUTTONUP, e);
    } else if (e.button === 2 && k.buttons & MK_RBUTTON) {
      k.buttons &= ~MK_RBUTTON;
      pointer(WM_RBUTTONUP, e);
    }
  });
  window.addEventListener('mousemove', (e) => {
    const k = current;
    if (!k) return;
    if (e.target === canvas || k.buttons) pointer(WM_MOUSEMOVE, e);
  });

  function key(down, e) {
    const k = current;
    const vk = keyCodes[e.code];
    if (!k || box.open || vk === undefined || e.metaKey) return;
    if (e.target instanceof HTMLInputElement) return;
    const system = e.altKey && !e.ctrlKey;
    const message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    if (!e.ctrlKey) e.preventDefault();
    k.push([EVENT_KEY, message, vk, down && e.repeat ? 1 : 0, 0]);
  }
  window.addEventListener('keydown', (e) => key(true, e));
  window.addEventListener('keyup', (e) => key(false, e));

  window.addEventListener('blur', () => current && current.setActive(false));
  window.addEventListener('focus', () => current && current.setActive(true));
  document.addEventListener('visibilitychange', () => {
    if (current) current.setActive(document.visibilityState === 'visible');
  });

  $('close').addEventListener('click', () => current && current.push([EVENT_CLOSE, 0, 0, 0, 0]));

  function enterFullscreen() {
    if (!stage.requestFullscreen || document.fullscreenElement) return;
    // Refused (no user gesture, or a browser without it): the walk goes on in the page.
    stage.requestFullscreen().catch(() => {});
  }

  function fileName(file, bytes) {
    // The program tells a GIF by its name; a file of any other name is read as raw. Our own
    // fixed names keep the user's file name out of the command line.
    const gif = /\.gif$/i.test(file.name) ||
      (bytes.length >= 4 && String.fromCharCode(...bytes.subarray(0, 4)) === 'GIF8');
    return gif ? 'picked.gif' : 'picked.mur';
  }

  async function start() {
    if (current) current.dead = true;  // the instance is left suspended and forgotten
    const k = makeHost();
    current = k;
    again.hidden = true;
    if (startButton) startButton.hidden = true;
    setStatus(picked ? 'Walking on ' + picked.name + '.' : 'Walking.');
    let binary, wall;
    try {
      [binary, wall] = await Promise.all([wasmBinary, bundledImage]);
    } catch (e) {
      setStatus('The program could not be loaded: ' + e.message);
      return;
    }
    if (k.dead) return;
    const args = picked ? [picked.file] : [];
    korvathProgram({
      korvath: k,
      arguments: args,
      wasmBinary: binary,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      preRun: [(m) => {
        Object.assign(m.ENV, settings);
        if (wall) m.FS.writeFile('/image.mur', new Uint8Array(wall));
        if (picked) m.FS.writeFile('/' + picked.file, picked.bytes);
      }],
      onExit: () => ended(k, 'The walk has ended.'),
      onAbort: (what) => ended(k, 'The program stopped: ' + what),
    }).catch((e) => ended(k, 'The program stopped: ' + e));
  }

  function ended(k, text) {
    if (k.dead || k !== current) return;
    k.dead = true;
    current = null;
    canvas.style.cursor = '';
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    setStatus(text);
    again.hidden = false;
  }

  function startFromClick() {
    if (fullscreenPage) enterFullscreen();
    start();
  }

  async function pick(file) {
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    picked = { name: file.name, file: fileName(file, bytes), bytes };
    if (fullscreenPage && !current && startButton) {
      // Full screen needs a click of the user's own.
      startButton.hidden = false;
      again.hidden = true;
      setStatus(file.name + ' is ready.');
      return;
    }
    start();
  }

  $('file').addEventListener('change', (e) => pick(e.target.files[0]));
  const drop = $('drop');
  stage.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.hidden = false;
  });
  stage.addEventListener('dragleave', () => { drop.hidden = true; });
  stage.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.hidden = true;
    pick(e.dataTransfer.files[0]);
  });

  again.addEventListener('click', startFromClick);
  layout();
  if (fullscreenPage) {
    startButton.addEventListener('click', startFromClick);
    setStatus('Click to walk.');
  } else {
    start();
  }
})();
