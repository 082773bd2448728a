// The page's side of the web host (web_host.cpp): runs the page's program, one instance per
// walk, and gives each instance `korvath`, the object its host talks to. Page events are only
// queued here; the program takes them when it polls or wakes from a wait. Mouse, touch,
// keyboard and gamepads all reach the program as the pointer, button and key messages of a
// mouse and a keyboard, nothing else; the keys and the stick that steer (steer.js, gamepad.js)
// only as the pointer they move. Where the picture goes is fit.js's.
'use strict';

(() => {
  const program = document.body.dataset.program;
  const fullscreenPage = program === 'maze_fullscreen';
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const stage = $('stage');
  const picture = $('picture');
  const status = $('status');
  const again = $('again');
  const bundled = $('bundled');
  const endButton = $('end');
  const closeButton = $('close');
  const fullscreenButton = $('fullscreen');
  const startButton = $('start');
  const fileInput = $('file');
  const box = $('box');
  const context = canvas.getContext('2d', { alpha: false });
  const share = window.korvathShare;  // share.js: Copy link to this walk, and a shared walk

  const WM_KEYDOWN = 0x100, WM_KEYUP = 0x101, WM_SYSKEYDOWN = 0x104, WM_SYSKEYUP = 0x105;
  const WM_MOUSEMOVE = 0x200, WM_LBUTTONDOWN = 0x201, WM_LBUTTONUP = 0x202;
  const WM_RBUTTONDOWN = 0x204, WM_RBUTTONUP = 0x205;
  const MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8;
  const EVENT_POINTER = 1, EVENT_KEY = 2, EVENT_CLOSE = 3, EVENT_FOCUS = 4;

  // KeyboardEvent.code (the key's place) to virtual-key codes. Tab is not among them: it moves
  // the page's focus.
  const keyCodes = (() => {
    const m = {
      Enter: 0x0d, NumpadEnter: 0x0d, Escape: 0x1b, Backspace: 0x08, Space: 0x20,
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

  let current = null;  // the running instance's korvath object
  let loaded = false;  // the program and the bundled image are here (or failed to come)
  // The wall image of the next walk: null for the bundled one, else the user's file
  // { name, file, bytes }, the walk's one argument. `walked` is the last image (null: the
  // bundled one) that reached the title, for "Walk again" after a file that did not.
  let wall = null;
  let walked = null;

  function setStatus(text) { status.textContent = text; }

  // ---- Loading: the program and the bundled image, with the bytes received so far.

  // The files counted, and what has come of each.
  const counted = [window.korvathWasmFile ? window.korvathWasmFile(program) : program + '.wasm',
                   'image.mur'];
  const received = {};
  // The files' own sizes, written into the page by the build: a server that compresses them
  // sends the length of what it sends, not of what arrives.
  const sizes = {};
  for (const word of (document.body.dataset.sizes || '').split(' ')) {
    const [name, bytes] = word.split('=');
    if (name && Number(bytes) > 0) sizes[name] = Number(bytes);
  }
  function showProgress() {
    if (loaded || (current && current.phase !== 'starting') || (!current && fullscreenPage && wall)) return;
    let got = 0, total = 0, known = true;
    for (const name of counted) {
      const r = received[name] || { got: 0, total: sizes[name] || 0 };
      got += r.got;
      total += r.total;
      if (!r.total) known = false;
    }
    const kB = (n) => Math.round(n / 1000).toLocaleString('en');
    setStatus(known && got <= total ? `Loading: ${kB(got)} of ${kB(total)} kB received`
                                    : `Loading: ${kB(got)} kB received`);
  }

  const early = window.korvathEarly;  // wasm_build.js: asked for as the page began
  async function download(name) {
    const r = await ((early && early.response(name)) || fetch(name));
    if (!r.ok) throw new Error(name + ': ' + r.status);
    const encoded = (r.headers.get('Content-Encoding') || 'identity') !== 'identity';
    const total = sizes[name] || (encoded ? 0 : Number(r.headers.get('Content-Length')) || 0);
    const progress = received[name] = { got: 0, total };
    if (!r.body) return new Uint8Array(await r.arrayBuffer());
    const reader = r.body.getReader();
    const parts = [];
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      progress.got += value.length;
      showProgress();
    }
    const bytes = new Uint8Array(progress.got);
    let at = 0;
    for (const p of parts) {
      bytes.set(p, at);
      at += p.length;
    }
    return bytes;
  }

  // Compiled once; every walk instantiates it afresh.
  const compiled = download(counted[0]).then(async (bytes) =>
    (early && await early.module(counted[0])) || WebAssembly.compile(bytes));
  const bundledImage = download(counted[1]).catch(() => null);
  Promise.allSettled([compiled, bundledImage, share && share.ready]).then(([program]) => {
    loaded = true;
    if (current || !fullscreenPage) return;  // the walk says how it went
    if (program.status === 'rejected') setStatus('The program could not be loaded: ' + program.reason.message);
    else if (!wall) setStatus((share && share.waitingText()) || 'Click to walk full screen.');
  });

  // The stand-in's desktop settings from the page's address, e.g. fullscreen.html?depth=16;
  // only these names pass, and the stand-in checks their values as it checks its environment.
  const settingNames = { depth: 'KORVATH_DEPTH', screen: 'KORVATH_SCREEN', refresh: 'KORVATH_REFRESH',
                         sound: 'KORVATH_SOUND', dib_orientation: 'KORVATH_DIB_ORIENTATION' };
  const settings = {};
  for (const [name, value] of new URLSearchParams(location.search))
    if (Object.hasOwn(settingNames, name)) settings[settingNames[name]] = value;

  const recorder = window.korvathRecorder;  // record.js: Record, Save as GIF, Save recording

  // ---- Fitting the picture to the space the page gives it (fit.js).

  const fit = window.korvathFit;
  const layout = () => fit.layout();
  new ResizeObserver(layout).observe(picture);
  window.addEventListener('resize', layout);
  // A zoom or a move to another screen changes the ratio, not always the size.
  (function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
      layout();
      watchRatio();
    }, { once: true });
  })();

  // ---- The display's frames, which pace the presents.

  // A present waits for the display's next frame. After a picture went to the canvas that is
  // the next animation frame; after a present that handed the browser nothing (the same
  // picture again) a timer at the animation frames' pace, which spares the browser a frame of
  // its own for nothing. A hidden page gets no animation frames, and so no presents, until it
  // is shown again.
  const pace = { period: 1000 / 60, last: 0, next: 0 };
  function nextDisplayFrame(callback, drawn) {
    if (drawn || document.hidden) {
      requestAnimationFrame((t) => {
        // Back-to-back animation frames tell the display's period.
        const gap = t - pace.last;
        if (pace.last && gap > 4 && gap < 40) pace.period = gap;
        pace.last = t;
        pace.next = t + pace.period;
        callback();
      });
      return;
    }
    const now = performance.now();
    if (pace.next < now - pace.period) pace.next = now;  // came late: the count starts afresh
    const at = pace.next;
    pace.last = 0;
    setTimeout(() => {
      pace.next = at + pace.period;
      callback();
    }, Math.max(0, at - now));
  }

  // ---- The object each instance's host talks to.

  function makeHost() {
    const k = {
      queue: [],
      dead: false,
      exclusive: false,
      buttons: 0,
      active: true,
      wake: null,       // resolves the program's wait for an event
      frameWake: null,  // resolves the program's wait for the next frame
      // starting (until the program first waits for the user: its title), title, walking
      phase: 'starting',
      leaving: false,   // a button that leaves the title was queued
      said: [],         // the program's console lines
      image: null,      // the wall image it walks on (null: the bundled one)
      at: [canvas.width >> 1, canvas.height >> 1],  // the pointer's last place, picture pixels
    };
    k.push = (event) => {
      if (k.dead) return;
      k.queue.push(event);
      const wake = k.wake;
      k.wake = null;
      if (wake) wake();
    };
    // The program waits for the user only on its title screen.
    k.nextEvent = () => new Promise((resolve) => {
      if (k.phase === 'starting' && !k.dead) {
        k.phase = 'title';
        if (!(share && share.atTitle(k))) setStatus('Click the picture to start');
      }
      if (k.queue.length) resolve();
      else k.wake = () => { if (!k.dead) resolve(); };
    });
    k.nextFrame = (drawn) => new Promise((resolve) => {
      if (k.phase === 'title' && k.leaving) {
        k.phase = 'walking';
        walked = k.image;
        setStatus(k.walkingText || (k.image ? 'Walking on ' + k.image.name + '.' : 'Walking.'));
      }
      let done = false;
      const go = () => {
        if (done || k.dead) return;
        done = true;
        k.frameWake = null;
        resolve();
      };
      k.frameWake = go;
      nextDisplayFrame(go, drawn);
    });
    // The host's RGBA pixels are read where they are in the program's memory: wrapped once,
    // and again only when the memory has grown (its buffer is then another one) or the
    // picture moved or changed size. Only the rectangle that changed goes to the canvas.
    k.draw = (heap, address, width, height, x, y, w, h) => {
      if (k.dead) return;
      const pixels = k.pixels;
      if (!pixels || pixels.data.buffer !== heap.buffer || k.pixelsAddress !== address ||
          pixels.width !== width || pixels.height !== height) {
        k.pixels = new ImageData(new Uint8ClampedArray(heap.buffer, address, width * height * 4),
                                 width, height);
        k.pixelsAddress = address;
      }
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        layout();
        [x, y, w, h] = [0, 0, width, height];  // a canvas made anew holds nothing
      }
      context.putImageData(k.pixels, 0, 0, x, y, w, h);
      fit.drawn(x, y, w, h);
    };
    k.window = (title, shown, exclusive) => {
      if (k.dead) return;
      if (title) document.title = title;
      k.exclusive = exclusive;
    };
    k.finished = () => ended(k);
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
    // For share.js: the status line, and the page's activation told again after a shared walk
    // (which played its own).
    k.status = setStatus;
    k.resync = () => { if (!k.active) k.push([EVENT_FOCUS, 0, 0, 0, 0]); };
    k.watchAtOnce = fullscreenPage;  // its click to start was the click to watch
    return k;
  }

  // ---- Pointer, buttons and keys.

  // Canvas pixels (the desktop's) of a page position, kept inside the picture.
  function pictureXY(where) {
    const r = canvas.getBoundingClientRect();
    const clamp = (v, n) => Math.min(n - 1, Math.max(0, Math.floor(v)));
    return [clamp((where.clientX - r.left) * canvas.width / r.width, canvas.width),
            clamp((where.clientY - r.top) * canvas.height / r.height, canvas.height)];
  }

  // A pointer message at a page position (null: where the pointer last was), with the buttons
  // held after it. A button that leaves the title is noted: the windowed title leaves on any,
  // the full-screen one on a left press.
  function send(k, message, where, event, buttons = k.buttons) {
    if (!k || box.open) return;
    if (share && share.intercept(k, message)) return;
    let flags = buttons;
    if (event && event.shiftKey) flags |= MK_SHIFT;
    if (event && event.ctrlKey) flags |= MK_CONTROL;
    if (where) k.at = pictureXY(where);
    if (message !== WM_MOUSEMOVE && k.phase === 'title' && (!fullscreenPage || message === WM_LBUTTONDOWN))
      k.leaving = true;
    k.push([EVENT_POINTER, message, k.at[0], k.at[1], flags]);
  }

  function pressLeft(k, where, event) {
    if (k.buttons & MK_LBUTTON) return;
    k.buttons |= MK_LBUTTON;
    send(k, WM_LBUTTONDOWN, where, event);
  }
  function releaseLeft(k, where, event) {
    if (!(k.buttons & MK_LBUTTON)) return;
    k.buttons &= ~MK_LBUTTON;
    send(k, WM_LBUTTONUP, where, event);
  }

  // Touching or clicking the picture is the user's return to the program: full screen comes
  // back on the full-screen page (the browser leaves it with the page, or on Escape), unless
  // the user left it with the page's own control.
  function touched(k, focus) {
    if (fullscreenPage && k.exclusive && !document.fullscreenElement && !leftOnPurpose) enterFullscreen();
    k.setActive(true);
    // A click gives the picture the keys' focus without the ring keyboard users see.
    if (focus) canvas.focus({ preventScroll: true, focusVisible: false });
  }

  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('mousedown', (e) => {
    const k = current;
    if (!k) return;
    e.preventDefault();
    touched(k, true);
    if (e.button === 0) {
      pressLeft(k, e, e);
    } else if (e.button === 2) {
      k.buttons |= MK_RBUTTON;
      send(k, WM_RBUTTONDOWN, e, e);
    }
  });
  // Releases and moves count anywhere while a button is held, as with a captured pointer.
  window.addEventListener('mouseup', (e) => {
    const k = current;
    if (!k) return;
    if (e.button === 0) {
      releaseLeft(k, e, e);
    } else if (e.button === 2 && k.buttons & MK_RBUTTON) {
      k.buttons &= ~MK_RBUTTON;
      send(k, WM_RBUTTONUP, e, e);
    }
  });
  window.addEventListener('mousemove', (e) => {
    const k = current;
    if (!k) return;
    if (e.target === canvas || k.buttons) send(k, WM_MOUSEMOVE, e, e);
  });

  // Touch: the first finger on the picture is the pointer while it touches (lifted, the
  // pointer stays where it was, as a mouse at rest); any second finger held with it is the
  // left button. Lifting the finger on the title is a click, which leaves it.
  const fingers = { pointer: null, others: new Set(), two: false };
  function forgetFingers() {
    fingers.pointer = null;
    fingers.others.clear();
    fingers.two = false;
  }
  picture.addEventListener('touchstart', (e) => {
    const k = current;
    if (!k || box.open) return;  // a tap on the page's own buttons stays a click
    e.preventDefault();  // no scrolling, no zoom, no mouse events made up from the touch
    touched(k, false);  // the keys' focus stays where it was
    for (const t of e.changedTouches) {
      // The whole space around the picture is the touch surface; pictureXY keeps the pointer
      // on the picture's edge.
      if (fingers.pointer === null && (t.target === canvas || t.target === picture)) {
        fingers.pointer = t.identifier;
        fingers.two = false;
        send(k, WM_MOUSEMOVE, t, e);
      } else if (fingers.pointer !== null) {
        fingers.others.add(t.identifier);  // beside the picture too; alone there, nothing
      }
    }
    if (fingers.pointer !== null && fingers.others.size) {
      fingers.two = true;
      pressLeft(k, null, e);
    }
  }, { passive: false });
  picture.addEventListener('touchmove', (e) => {
    e.preventDefault();
    const k = current;
    if (!k) return;
    for (const t of e.changedTouches)
      if (t.identifier === fingers.pointer) send(k, WM_MOUSEMOVE, t, e);
  }, { passive: false });
  function lifted(e) {
    const k = current;
    for (const t of e.changedTouches) {
      if (t.identifier === fingers.pointer) {
        fingers.pointer = null;
        if (!k) continue;
        if (k.buttons & MK_LBUTTON) {
          releaseLeft(k, null, e);
        } else if (e.type === 'touchend' && !fingers.two && k.phase === 'title') {
          pressLeft(k, null, e);
          releaseLeft(k, null, e);
        }
      } else if (fingers.others.delete(t.identifier) && !fingers.others.size && k) {
        releaseLeft(k, null, e);
      }
    }
  }
  picture.addEventListener('touchend', lifted);
  picture.addEventListener('touchcancel', lifted);

  // The right button for those without one. The keys' focus goes back to the picture.
  endButton.addEventListener('click', (e) => {
    const k = current;
    if (!k) return;
    send(k, WM_RBUTTONDOWN, null, null, k.buttons | MK_RBUTTON);
    send(k, WM_RBUTTONUP, null, null, k.buttons & ~MK_RBUTTON);
    focusPicture(e);
  });

  // Keys and gamepads that steer: the pointer they move and the buttons they hold.
  const hands = window.korvathSteer.hands({
    size: () => [canvas.width, canvas.height],
    move: (x, y) => {
      const k = current;
      if (!k || box.open || (k.at[0] === x && k.at[1] === y)) return;
      k.at = [x, y];
      send(k, WM_MOUSEMOVE, null, null);
    },
  });
  const padHeld = new Set();  // the pad's buttons that hold a mouse button
  window.korvathGamepad.attach({
    stick: (x, y) => hands.stick(x, y),
    direction: (d, down) => hands.direction(d, down),
    button: (name, down) => {
      const k = current;
      if (name === 'start') {
        // A click: it leaves the title, or starts the walk the page waits to start.
        if (!down) return;
        if (k && !(k.buttons & MK_LBUTTON)) {
          pressLeft(k, null, null);
          releaseLeft(k, null, null);
        } else if (!k && (!again.hidden || (startButton && !startButton.hidden))) {
          startFromClick();
        }
        return;
      }
      if (!k) return;
      if (down) padHeld.add(name);
      else if (!padHeld.delete(name)) return;
      if (name === 'left') {
        if (down) pressLeft(k, null, null);
        else releaseLeft(k, null, null);
      } else if (down && !(k.buttons & MK_RBUTTON)) {
        k.buttons |= MK_RBUTTON;
        send(k, WM_RBUTTONDOWN, null, null);
      } else if (!down && k.buttons & MK_RBUTTON) {
        k.buttons &= ~MK_RBUTTON;
        send(k, WM_RBUTTONUP, null, null);
      }
    },
  });

  // Keys reach the program unless they belong to the page: Tab moves the focus, Alt+Enter
  // toggles full screen, a control or the file chooser keeps Enter and Space, the file chooser
  // every key. Enter and Space on the canvas (or with nothing focused) are the left button.
  const keyButton = new Set();
  function key(down, e) {
    const k = current;
    if (e.code === 'Tab' || box.open || e.metaKey) return;
    if (e.altKey && !e.ctrlKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
      e.preventDefault();
      if (down && !e.repeat) toggleFullscreen();
      return;
    }
    const vk = keyCodes[e.code];
    const onPage = e.target === canvas || e.target === document.body || e.target === stage;
    // Enter on the picture before the full-screen page's walk starts it, as a click does.
    if (!k && down && onPage && fullscreenPage && startButton && !startButton.hidden &&
        (vk === 0x0d || vk === 0x20) && !e.repeat) {
      e.preventDefault();
      startFromClick();
      return;
    }
    if (!k || vk === undefined || e.target instanceof HTMLInputElement) return;
    if (share && share.intercept(k, null)) return;
    // The arrow keys, W, A, S, D on the picture steer (a control keeps its own arrows).
    if (onPage && !e.altKey && !e.ctrlKey && hands.key(down, e)) {
      e.preventDefault();
      return;
    }
    if (vk === 0x0d || vk === 0x20) {
      if (!onPage) return;
      e.preventDefault();
      if (down && !e.repeat && !keyButton.size) pressLeft(k, null, e);
      if (down) keyButton.add(e.code);
      else if (keyButton.delete(e.code) && !keyButton.size) releaseLeft(k, null, e);
      return;
    }
    const system = e.altKey && !e.ctrlKey;
    const message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    if (!e.ctrlKey) e.preventDefault();
    k.push([EVENT_KEY, message, vk, down && e.repeat ? 1 : 0, 0]);
  }
  window.addEventListener('keydown', (e) => key(true, e));
  window.addEventListener('keyup', (e) => key(false, e));

  window.addEventListener('blur', () => {
    hands.letGo();  // keys let go meanwhile never say so
    if (current) current.setActive(false);
  });
  window.addEventListener('focus', () => current && current.setActive(true));
  document.addEventListener('visibilitychange', () => {
    if (current) current.setActive(document.visibilityState === 'visible');
  });

  closeButton.addEventListener('click', () => current && current.push([EVENT_CLOSE, 0, 0, 0, 0]));

  // ---- The browser's full screen: the stage, with the picture and its controls.

  let leftOnPurpose = false;  // the user left full screen with the page's control
  function enterFullscreen() {
    if (!stage.requestFullscreen || document.fullscreenElement) return;
    leftOnPurpose = false;
    // Refused (no user gesture, or a browser without it): the walk goes on in the page.
    stage.requestFullscreen().catch(() => {});
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      leftOnPurpose = true;
      document.exitFullscreen().catch(() => {});
    } else {
      enterFullscreen();
    }
  }
  fullscreenButton.addEventListener('click', toggleFullscreen);
  document.addEventListener('fullscreenchange', () => {
    const on = !!document.fullscreenElement;
    fullscreenButton.setAttribute('aria-pressed', String(on));
    fullscreenButton.textContent = on ? 'Leave full screen' : 'Full screen';
  });

  // ---- Walks.

  function fileName(file, bytes) {
    // The program tells a GIF by its name; a file of any other name is read as raw. Our own
    // fixed names keep the user's file name out of the command line.
    const gif = /\.gif$/i.test(file.name) ||
      (bytes.length >= 4 && String.fromCharCode(...bytes.subarray(0, 4)) === 'GIF8');
    return gif ? 'picked.gif' : 'picked.mur';
  }

  function showWalkControls(running) {
    endButton.hidden = closeButton.hidden = !running;
    if (running) again.hidden = bundled.hidden = true;
    if (startButton && running) startButton.hidden = true;
  }

  async function start() {
    if (current) current.dead = true;  // the instance is left suspended and forgotten
    const k = makeHost();
    current = k;
    const image = k.image = wall;
    forgetFingers();
    keyButton.clear();
    hands.letGo();
    padHeld.clear();
    showWalkControls(true);
    if (loaded) setStatus('Starting…');
    else showProgress();
    let module, bundledBytes;
    try {
      [module, bundledBytes] = await Promise.all([compiled, bundledImage, share && share.ready]);
    } catch (e) {
      if (k === current) ended(k, 'The program could not be loaded: ' + e.message);
      return;
    }
    if (k.dead) return;
    setStatus('Starting…');
    korvathProgram({
      korvath: k,
      arguments: image ? [image.file] : [],
      thisProgram: program,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module),
                                                      (e) => ended(k, 'The program stopped: ' + e));
        return {};
      },
      print: (text) => console.log(text),
      printErr: (text) => {
        console.warn(text);
        if (!text.startsWith('message box: ')) k.said.push(text);
      },
      preRun: [(m) => {
        Object.assign(m.ENV, settings, recorder ? recorder.environment() : {},
                      share ? share.environment() : {});
        if (recorder) recorder.started(k, m);
        if (share) share.started(k, m, bundledBytes);
        if (bundledBytes) m.FS.writeFile('/image.mur', bundledBytes);
        if (image) m.FS.writeFile('/' + image.file, image.bytes);
      }],
      onExit: () => ended(k),
      onAbort: (what) => ended(k, 'The program stopped: ' + what),
    }).catch((e) => ended(k, 'The program stopped: ' + e));
  }

  // The instance is done: by the user, or because it could not use its wall image, which the
  // page then says in the program's own words.
  function ended(k, text) {
    if (k.dead || k !== current) return;
    k.dead = true;
    current = null;
    canvas.style.cursor = '';
    showWalkControls(false);
    if (fullscreenPage && document.fullscreenElement) document.exitFullscreen().catch(() => {});
    const image = k.image;
    const refused = !text && k.phase === 'starting' && k.said.length > 0;
    if (refused) {
      text = (image ? image.name : 'The bundled wall image') + ' could not be walked on: ' +
        k.said.join(' ');
      // Walking again means the last image that walked, not this one.
      if (image) wall = walked;
    }
    setStatus(text || 'The walk has ended.');
    again.hidden = false;
    bundled.hidden = !image;
    if (recorder) recorder.ended(k);
    if (share) share.ended(k);
  }

  // The keys' focus back on the picture, with its ring only after a key (a click by key has
  // no detail).
  function focusPicture(e) {
    canvas.focus({ preventScroll: true, focusVisible: !e || !e.detail });
  }

  function startFromClick(e) {
    if (fullscreenPage) enterFullscreen();
    start();
    focusPicture(e);
  }

  async function pick(file) {
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    wall = { name: file.name, file: fileName(file, bytes), bytes };
    if (fullscreenPage && !current && startButton) {
      // Full screen needs a click of the user's own.
      startButton.hidden = false;
      again.hidden = bundled.hidden = true;
      setStatus(file.name + ' is ready.');
      return;
    }
    start();
  }

  fileInput.addEventListener('change', () => {
    const file = fileInput.files[0];
    fileInput.value = '';  // so that picking the same file again is a change too
    pick(file);
  });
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
  bundled.addEventListener('click', (e) => {
    wall = null;
    startFromClick(e);
  });
  layout();
  if (fullscreenPage) {
    // The first click anywhere on the picture starts, as the button does.
    startButton.addEventListener('click', startFromClick);
    picture.addEventListener('click', (e) => {
      if (!current && !startButton.hidden && e.target !== startButton) startFromClick(e);
    });
  } else {
    start();
  }

  // Offline: the site's files are kept by a service worker after the first visit.
  if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
})();
