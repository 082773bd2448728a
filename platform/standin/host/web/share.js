// A walk as a link: "Copy link to this walk" after a walk, and the shared walk a link carries
// in its fragment (#walk=v1.DATA), played exactly as it was recorded. link.js writes and reads
// the links, as `korvath --link` does. The program plays the recording through the stand-in's
// script player (web_host.cpp), as the headless host does. A link that cannot be read is said
// in one line, after which the page works as without it.
'use strict';

window.korvathShare = (() => {
  const SCRIPT = '/korvath-shared.txt';
  const RECORDING = '/korvath-walk.txt';  // where record.js has every walk recorded
  const EVENT_WATCH = 6, EVENT_CLOSE = 3;
  const WM_LBUTTONDOWN = 0x201, WM_RBUTTONDOWN = 0x204;

  const { linkOf, read, scriptOf, seconds, crc32, Fault } = window.korvathLink;  // link.js

  const $ = (id) => document.getElementById(id);
  const program = document.body.dataset.program;
  const line = $('share-line');
  const copyButton = $('copy-link');
  const shown = $('link');
  let shared = null;     // { walk, seconds, script, otherImage }: the walk the link carries
  let sharedNext = false;  // the next walk started is the shared one
  let current = null;    // { k, module, link }

  function sayLine(text) {
    if (!line) return;
    line.textContent = text;
    line.hidden = !text;
  }

  // What the fragment says, read before the first walk starts (the shell waits for it).
  const ready = (async () => {
    const fragment = location.hash.slice(1);
    if (!fragment.startsWith('walk=')) return;
    const got = await read(fragment);
    if (got.problem) {
      sayLine(got.problem);
      return;
    }
    const walk = got.walk;
    // A walk of the other program opens the page of that program.
    const wanted = walk.header && walk.header.program === 'maze_fullscreen' ? 'maze_fullscreen' : 'maze_windowed';
    if (wanted !== program) {
      location.replace((wanted === 'maze_fullscreen' ? 'fullscreen.html' : 'index.html') + location.search + location.hash);
      await new Promise(() => {});  // the other page takes over
    }
    shared = { walk, seconds: seconds(walk), script: scriptOf(walk), otherImage: false };
    sharedNext = true;
  })().catch((e) => sayLine('This link to a walk could not be read: ' + e.message));

  function offerLink(url) {
    if (!copyButton) return;
    copyButton.hidden = false;
    copyButton.dataset.link = url;
    copyButton.title = `A link of ${url.length.toLocaleString('en')} characters that plays this walk again in any browser`;
  }

  if (copyButton) copyButton.addEventListener('click', async () => {
    const url = copyButton.dataset.link;
    if (!url) return;
    if (shown) {
      shown.value = url;
      shown.hidden = false;
      shown.select();
    }
    try {
      await navigator.clipboard.writeText(url);
      sayLine(`The link is copied (${url.length.toLocaleString('en')} characters): paste it where you share.`);
    } catch (e) {
      sayLine('The link is shown below: copy it from there.');
    }
  });

  return {
    ready,
    // The page's line before its first walk, while a shared one waits.
    waitingText() { return sharedNext ? `A shared walk of ${shared.seconds} s: click to watch` : ''; },
    // Settings of the next walk: the shared walk's script and the desktop it was recorded on.
    environment() {
      if (!sharedNext) return {};
      const env = { KORVATH_SCRIPT: SCRIPT };
      const h = shared.walk.header;
      if (h && h.depth) env.KORVATH_DEPTH = h.depth;
      if (h && h.width) env.KORVATH_SCREEN = `${h.width}x${h.height}`;
      return env;
    },
    // A walk starts (k the page's host object, m the program's module, bundled the bundled
    // wall image's bytes). Returns true when it is the shared walk, which walks on the
    // bundled image.
    started(k, m, bundled) {
      current = { k, module: m };
      if (copyButton) copyButton.hidden = true;
      if (shown) shown.hidden = true;
      if (!sharedNext) return false;
      sharedNext = false;
      k.shared = 'waiting';
      m.FS.writeFile(SCRIPT, shared.script);
      const f = shared.walk.file;
      shared.otherImage = !!f && !!bundled && (f.bytes !== bundled.length || f.crc !== crc32(bundled));
      sayLine(shared.otherImage
        ? 'This walk was recorded on another wall image: it is played on the bundled one, so it may not go as it did.'
        : '');
      k.walkingText = 'Playing the shared walk…';
      k.handedOver = () => {
        if (k.dead) return;
        k.shared = 'yours';
        k.status('Your turn: the pointer is yours.');
        k.resync();
      };
      return true;
    },
    // The title of the shared walk waits for the visitor's click, which starts the playback
    // instead of reaching the program. True when the status line is said here.
    atTitle(k) {
      if (k.shared !== 'waiting') return false;
      k.status(`A shared walk of ${shared.seconds} s: click to watch`);
      if (k.watchAtOnce) this.watch(k);
      return true;
    },
    watch(k) {
      if (k.shared !== 'waiting') return;
      k.shared = 'playing';
      k.leaving = true;
      k.push([EVENT_WATCH, 0, 0, 0, 0]);
    },
    // What the user does while the shared walk plays: a click at the title watches, the right
    // button (or End walk) ends the walk, the rest is the walk's. True when it is taken here.
    intercept(k, message) {
      if (!k || !k.shared || k.shared === 'yours') return false;
      if (message === WM_LBUTTONDOWN && k.shared === 'waiting') this.watch(k);
      if (message === WM_RBUTTONDOWN) k.push([EVENT_CLOSE, 0, 0, 0, 0]);
      return true;
    },
    // The walk ended: its recording becomes the link offered.
    async ended(k) {
      if (!current || current.k !== k) return;
      let text = null;
      try { text = new TextDecoder().decode(current.module.FS.readFile(RECORDING)); } catch (e) { text = null; }
      if (!text) return;
      try {
        offerLink(await linkOf(text));
      } catch (e) {
        if (!(e instanceof Fault)) throw e;
      }
    },
  };
})();
