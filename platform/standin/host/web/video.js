// The page's "Save as video": while the GIF is recorded (record.js), the canvas's own stream is
// recorded too, by the browser's MediaRecorder, as MP4 where the browser can and as WebM
// otherwise: a file small enough for any chat, where the GIF is the exact one. No library.
'use strict';

window.korvathVideo = (() => {
  const canvas = document.getElementById('screen');
  const link = document.getElementById('save-video');
  // The kinds in the order they are wanted: MP4 plays everywhere people share video.
  const kinds = [
    ['video/mp4;codecs=avc1', 'mp4'], ['video/mp4', 'mp4'],
    ['video/webm;codecs=vp9', 'webm'], ['video/webm;codecs=vp8', 'webm'], ['video/webm', 'webm'],
  ];
  const can = typeof MediaRecorder !== 'undefined' && canvas && canvas.captureStream && link;
  const kind = can ? kinds.find(([type]) => MediaRecorder.isTypeSupported(type)) : null;

  let recorder = null;
  let parts = [];
  let made = null;  // { blob, name } of the last recording

  // The canvas marked as drawn, its pixels unchanged: the stream takes a frame only when the
  // canvas is drawn, so a picture that stays when the recording starts (the title until its
  // click) would otherwise be missing from the video, and the video shorter than the walk.
  function touch() {
    const context = canvas.getContext('2d');
    if (context && canvas.width && canvas.height) context.putImageData(context.getImageData(0, 0, 1, 1), 0, 0);
  }

  function withdraw() {
    if (link.href) URL.revokeObjectURL(link.href);
    link.removeAttribute('href');
    link.hidden = true;
    made = null;
  }

  return {
    // The walk's picture from now on (a new recording, the last one withdrawn).
    start() {
      if (!kind || recorder) return;
      withdraw();
      parts = [];
      // A frame each time the picture changes, at most 60 a second, as the walk shows them.
      const stream = canvas.captureStream(60);
      recorder = new MediaRecorder(stream, { mimeType: kind[0], videoBitsPerSecond: 8000000 });
      const mine = recorder;
      recorder.ondataavailable = (e) => { if (e.data.size) parts.push(e.data); };
      recorder.onstop = () => {
        for (const t of stream.getTracks()) t.stop();
        if (parts.length) made = { blob: new Blob(parts, { type: kind[0].split(';')[0] }), name: 'korvath-walk.' + kind[1] };
        parts = [];
        if (recorder === mine) recorder = null;
        if (made && !link.dataset.waiting) return;
        if (made) this.offer();
      };
      recorder.start(1000);
      touch();
    },
    // The recording stops (with the GIF's, or the walk's end).
    stop() {
      if (recorder && recorder.state !== 'inactive') recorder.stop();
    },
    // After the walk: the video to save, once it is complete.
    offer() {
      if (recorder) {
        link.dataset.waiting = '1';
        return;
      }
      delete link.dataset.waiting;
      if (!made) return;
      if (link.href) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(made.blob);
      link.download = made.name;
      link.hidden = false;
    },
    withdraw() {
      delete link.dataset.waiting;
      withdraw();
    },
  };
})();
