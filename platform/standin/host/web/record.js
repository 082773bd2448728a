// The page's Record, Save as GIF and Save recording (see web_host.cpp and gif_page.cpp). Every
// walk's input is recorded from its start (KORVATH_RECORD, into the program's own files), so
// that the recording plays back; "Record" starts the GIF: with the next walk when none runs,
// else from the picture shown now, and again to stop it. When the walk ends, both can be
// saved. The GIF is encoded here by omggif, from the frames the program hands over; the
// encoder is fetched only when Record is first pressed (most walks make no GIF).
'use strict';

window.korvathRecorder = (() => {
  const RECORDING = '/korvath-walk.txt';
  const EVENT_RECORD = 5;
  const $ = (id) => document.getElementById(id);
  const recordButton = $('record');
  const saveGif = $('save-gif');
  const saveRecording = $('save-recording');
  const video = window.korvathVideo;  // video.js: Save as video, recorded with the GIF
  // Where the page says what recording does (none on a page that keeps its words short).
  const saying = $('record-status');

  let armed = false;    // the GIF starts with the next walk
  let current = null;   // { k, module, gif, recording }: the walk running or last run
  let gifOn = false;    // the running walk's GIF is being made

  function say(text) { if (saying) saying.textContent = text; }

  function offer(link, blob, name) {
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.hidden = false;
  }

  function withdraw(link) {
    if (link.href) URL.revokeObjectURL(link.href);
    link.removeAttribute('href');
    link.hidden = true;
  }

  // omggif writes into a buffer of the caller's; it is made larger as the frames come.
  function encoder(walk) {
    let buffer = new Uint8Array(1 << 22);
    let writer = null;
    let name = 'korvath-walk.gif';
    const room = (needed) => {
      const at = writer.getOutputBufferPosition();
      if (at + needed <= buffer.length) return;
      const bigger = new Uint8Array(Math.max(buffer.length * 2, at + needed));
      bigger.set(buffer.subarray(0, at));
      buffer = bigger;
      writer.setOutputBuffer(buffer);
    };
    return {
      begin(fileName, width, height, comment) {
        name = fileName;
        // The global table's colours are known at the end: it is written into its place then.
        writer = new GifWriter(buffer, width, height, { palette: new Array(256).fill(0), loop: 0 });
        const text = new TextEncoder().encode(comment);
        room(text.length + text.length / 255 + 8);
        let at = writer.getOutputBufferPosition();
        buffer[at++] = 0x21;
        buffer[at++] = 0xfe;
        for (let i = 0; i < text.length; i += 255) {
          const piece = text.subarray(i, i + 255);
          buffer[at++] = piece.length;
          buffer.set(piece, at);
          at += piece.length;
        }
        buffer[at++] = 0;
        writer.setOutputBufferPosition(at);
      },
      image(x, y, width, height, indices, table, delay) {
        // The LZW codes take at most 12 bits a pixel, in blocks of 255 bytes.
        room(width * height * 2 + 1024);
        writer.addFrame(x, y, width, height, indices,
                        { palette: table ? Array.from(table) : null, delay, disposal: 1 });
      },
      end(table) {
        room(1);
        const length = writer.end();
        for (let i = 0; i < 256; ++i) {
          buffer[13 + 3 * i] = table[i] >> 16 & 0xff;
          buffer[14 + 3 * i] = table[i] >> 8 & 0xff;
          buffer[15 + 3 * i] = table[i] & 0xff;
        }
        walk.gif = new Blob([buffer.slice(0, length)], { type: 'image/gif' });
        walk.gifName = name;
        buffer = null;
        writer = null;
        if (walk === current) {
          gifOn = false;
          if (video) video.stop();
          showButton();
          if (!walk.k.dead) say('The GIF is made: save it when the walk ends.');
        }
      },
      abandon() {
        buffer = null;
        writer = null;
        if (walk === current) {
          gifOn = false;
          showButton();
          say('The GIF could not be made.');
        }
      },
    };
  }

  function showButton() {
    if (!recordButton) return;
    recordButton.textContent = gifOn || armed ? 'Stop recording' : 'Record';
    recordButton.setAttribute('aria-pressed', gifOn || armed ? 'true' : 'false');
  }

  let encoderLoaded = null;  // the promise of omggif.js, once asked for
  function loadEncoder() {
    encoderLoaded ??= new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'omggif.js';
      script.onload = resolve;
      script.onerror = () => {
        encoderLoaded = null;  // asked again at the next press
        reject(new Error('omggif.js'));
      };
      document.head.appendChild(script);
    });
    return encoderLoaded;
  }

  let loading = false;
  if (recordButton) recordButton.addEventListener('click', async () => {
    if (loading) return;
    if (typeof GifWriter === 'undefined') {
      loading = true;
      say('Loading the GIF encoder…');
      try {
        await loadEncoder();
      } catch (e) {
        say('The GIF encoder could not be loaded.');
        return;
      } finally {
        loading = false;
      }
    }
    const walk = current && !current.k.dead && !current.ended ? current : null;
    if (walk) {
      if (!gifOn && walk.gif) return;  // one GIF a walk
      gifOn = !gifOn;
      walk.k.push([EVENT_RECORD, gifOn ? 1 : 0, 0, 0, 0]);
      if (video) gifOn ? video.start() : video.stop();
      say(gifOn ? 'Recording the GIF from here.' : 'Finishing the GIF.');
    } else {
      armed = !armed;
      say(armed ? 'The next walk is recorded as a GIF.' : '');
    }
    showButton();
  });

  return {
    // The program's settings for the next walk.
    environment() {
      const env = { KORVATH_RECORD: RECORDING };
      if (armed) env.KORVATH_GIF = 'korvath-walk.gif';
      return env;
    },
    // A walk starts with the page's host object k and the program's module.
    started(k, module) {
      current = { k, module, gif: null, gifName: '', ended: false };
      k.gif = encoder(current);
      gifOn = armed;
      armed = false;
      withdraw(saveGif);
      withdraw(saveRecording);
      if (video) video.withdraw();
      if (video && gifOn) video.start();
      showButton();
      if (gifOn) say('Recording the GIF.');
    },
    // The walk ended (the program has written its files).
    ended(k) {
      const walk = current;
      if (!walk || walk.k !== k) return;
      walk.ended = true;
      gifOn = false;
      showButton();
      let recording = null;
      try { recording = walk.module.FS.readFile(RECORDING); } catch (e) { recording = null; }
      // Both are offered after a walk that was recorded (its input is kept for every walk, so
      // that a walk recorded from its middle still plays back from its start).
      if (walk.gif && recording)
        offer(saveRecording, new Blob([recording], { type: 'text/plain' }), 'korvath-walk.txt');
      if (walk.gif) offer(saveGif, walk.gif, walk.gifName);
      if (video) {
        video.stop();
        if (walk.gif) video.offer();
      }
      say('');
    },
  };
})();
