// A walk as a link, the format both ways: a recording's text into the data of a link's
// fragment (#walk=v1.DATA) and back into the script the program plays. The data is the
// recording in the compact form that tools/walk_link.cpp writes (its comment has the layout),
// so links made by `korvath --link` and by this page read the same. share.js offers and plays
// the links with it.
//
// A link is outside input: it is read within bounds (the fragment, the data after inflating),
// with the version and the checksum checked, and any fault is one line to say.
'use strict';

window.korvathLink = (() => {
  const MAX_FRAGMENT = 65536;      // characters after '#'
  const MAX_PAYLOAD = 1 << 20;     // bytes once inflated: far more than an hour of walking
  const KINDS = ['move', 'press', 'release', 'key', 'keydown', 'keyup', 'capture', 'close',
                 'deactivate', 'activate'];
  const RIGHT_OR_REPEAT = 0x10, AT_OR_SYSTEM = 0x20, LAYOUT = 0x40;

  const crcTable = (() => {
    const t = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      t[n] = c >>> 0;
    }
    return t;
  })();
  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  class Fault extends Error {}

  function number(word, low, high) {
    if (!/^-?\d{1,12}$/.test(word)) return null;
    const v = Number(word);
    return v >= low && v <= high ? v : null;
  }

  // A recording's text (as the stand-in writes it) into the walk: its first line's settings,
  // the first file it read, its actions in the order they take effect. Throws a Fault with
  // the line that cannot be read.
  function parseRecording(text) {
    const walk = { header: null, file: null, actions: [] };
    const lines = text.split('\n');
    lines.forEach((line, index) => {
      const words = line.split(/\s+/).filter((w) => w);
      const w = [];
      for (let i = 0; i < words.length; ++i) {
        if (words[i][0] === '#' && !(w.length === 2 && w[1] === 'key')) {
          if (w.length) break;
          const c = words.slice(i + 1);
          if (index === 0 && words[i] === '#' && c.length >= 3 && c[0] === 'korvath') {
            const h = { version: c[1], program: c[2], depth: '', width: 0, height: 0, refresh: 0 };
            for (const kv of c.slice(3)) {
              const [k, v = ''] = kv.split(/=(.*)/);
              const m = /^(\d+)x(\d+)$/.exec(v);
              if (k === 'depth') h.depth = v;
              if (k === 'screen' && m && +m[1] >= 1 && +m[1] <= 65535 && +m[2] >= 1 && +m[2] <= 65535)
                [h.width, h.height] = [+m[1], +m[2]];
              if (k === 'refresh' && number(v, 0, 1000) !== null) h.refresh = +v;
            }
            walk.header = h;
          } else if (words[i] === '#' && !walk.file && c.length >= 5 && c[0] === 'read' &&
                     c[c.length - 3] === 'bytes,' && c[c.length - 2] === 'crc32') {
            const bytes = Number(c[c.length - 4]);
            if (bytes > 0) walk.file = { bytes, crc: parseInt(c[c.length - 1], 16) >>> 0 };
          }
          break;
        }
        w.push(words[i]);
      }
      if (!w.length) return;
      const problem = (why) => { throw new Fault(`line ${index + 1}: ${why}`); };
      const a = { frame: number(w[0], 0, 1e9), kind: KINDS.indexOf(w[1]), flags: 0, x: 0, y: 0,
                  word: '', plain: 0, shifted: 0 };
      if (a.frame === null) problem(`'${w[0]}' is not a frame number`);
      if (a.kind < 0) problem(`unknown action '${w[1]}'`);
      let wanted = 2;
      const place = (i) => {
        a.x = number(w[i] ?? '', -32768, 65535);
        a.y = number(w[i + 1] ?? '', -32768, 65535);
        if (a.x === null || a.y === null) problem(`${w[1]} needs two pixel coordinates`);
      };
      switch (w[1]) {
        case 'move':
          place(2);
          wanted = 4;
          break;
        case 'press': case 'release':
          if (w[2] !== 'left' && w[2] !== 'right') problem(`${w[1]} needs left or right`);
          if (w[2] === 'right') a.flags |= RIGHT_OR_REPEAT;
          wanted = 3;
          if (w.length > 3) {
            place(3);
            a.flags |= AT_OR_SYSTEM;
            wanted = 5;
          }
          break;
        case 'key': case 'keydown': case 'keyup': {
          if (!/^[\x21-\x7e]{1,24}$/.test(w[2] ?? '')) problem(`${w[1]} needs a key`);
          a.word = w[2];
          let i = 3;
          for (; w[1] !== 'key' && i < w.length; ++i) {
            if (w[i] === 'system') a.flags |= AT_OR_SYSTEM;
            else if (w[i] === 'repeat' && w[1] === 'keydown') a.flags |= RIGHT_OR_REPEAT;
            else if (w[i] === 'layout' && w[1] === 'keydown') {
              a.plain = number(w[i + 1] ?? '', 0, 255);
              a.shifted = number(w[i + 2] ?? '', 0, 255);
              if (a.plain === null || a.shifted === null) problem('layout needs two character codes');
              a.flags |= LAYOUT;
              i += 2;
            } else break;
          }
          wanted = i;
          break;
        }
        case 'capture':
          if (!/^[A-Za-z0-9_][A-Za-z0-9_.-]{0,99}$/.test(w[2] ?? '')) problem('capture needs a name');
          a.word = w[2];
          wanted = 3;
          break;
        default:
          break;
      }
      if (w.length > wanted) problem(`unexpected '${w[wanted]}' after the action`);
      walk.actions.push(a);
    });
    // The order they take effect in (a stable sort by frame), as the player has them.
    walk.actions = walk.actions.map((a, i) => [a, i]).sort((p, q) => p[0].frame - q[0].frame || p[1] - q[1])
      .map(([a]) => a);
    return walk;
  }

  class Writer {
    constructor() { this.bytes = []; }
    u8(v) { this.bytes.push(v & 0xff); }
    varint(v) {
      while (v >= 0x80) {
        this.bytes.push(0x80 | (v % 128));
        v = Math.floor(v / 128);
      }
      this.bytes.push(v);
    }
    zigzag(v) { this.varint(v < 0 ? -2 * v - 1 : 2 * v); }
    text(s) {
      const b = new TextEncoder().encode(s);
      this.varint(b.length);
      for (const x of b) this.bytes.push(x);
    }
    u32le(v) { for (let i = 0; i < 4; ++i) this.bytes.push((v >>> (8 * i)) & 0xff); }
    stream(w) {
      this.varint(w.bytes.length);
      for (const x of w.bytes) this.bytes.push(x);
    }
  }

  function payloadOf(walk) {
    const p = new Writer(), frames = new Writer(), kinds = new Writer(), xs = new Writer(),
      ys = new Writer(), words = new Writer();
    const h = walk.header;
    p.u8(1);
    p.u8((h ? 1 : 0) | (walk.file ? 2 : 0));
    if (h) {
      p.text(h.program), p.text(h.version), p.text(h.depth);
      p.varint(h.width), p.varint(h.height), p.varint(h.refresh);
    }
    if (walk.file) p.varint(walk.file.bytes), p.u32le(walk.file.crc);
    p.varint(walk.actions.length);
    let frame = 0, x = 0, y = 0;
    for (const a of walk.actions) {
      frames.varint(a.frame - frame);
      frame = a.frame;
      kinds.u8(a.kind | a.flags);
      const name = KINDS[a.kind];
      if (name === 'move' || ((name === 'press' || name === 'release') && a.flags & AT_OR_SYSTEM)) {
        xs.zigzag(a.x - x), ys.zigzag(a.y - y);
        [x, y] = [a.x, a.y];
      }
      if (['key', 'keydown', 'keyup', 'capture'].includes(name)) words.text(a.word);
      if (name === 'keydown' && a.flags & LAYOUT) words.u8(a.plain), words.u8(a.shifted);
    }
    p.stream(frames), p.stream(kinds), p.stream(xs), p.stream(ys), p.stream(words);
    p.u32le(crc32(p.bytes));
    return new Uint8Array(p.bytes);
  }

  // The payload back into the walk; throws a Fault (edited) where it does not hold together.
  function walkOf(bytes) {
    const edited = () => { throw new Fault('edited'); };
    if (bytes.length < 5) edited();
    const body = bytes.subarray(0, bytes.length - 4);
    const tail = bytes.subarray(bytes.length - 4);
    if (crc32(body) !== ((tail[0] | tail[1] << 8 | tail[2] << 16 | tail[3] << 24) >>> 0)) edited();
    let at = 0;
    const reader = (data) => {
      let i = 0;
      const r = {
        u8() { if (i >= data.length) edited(); return data[i++]; },
        varint() {
          let v = 0, scale = 1;
          for (let n = 0; ; ++n) {
            if (n > 7) edited();
            const b = r.u8();
            v += (b & 0x7f) * scale;
            scale *= 128;
            if (!(b & 0x80)) return v;
          }
        },
        zigzag() { const v = r.varint(); return v % 2 ? -(v + 1) / 2 : v / 2; },
        bytes(n) { if (n > data.length - i) edited(); const b = data.subarray(i, i + n); i += n; return b; },
        text(max) { const n = r.varint(); if (n > max) edited(); return new TextDecoder('utf-8', { fatal: false }).decode(r.bytes(n)); },
        done() { return i === data.length; },
        get at() { return i; },
      };
      return r;
    };
    const p = reader(body);
    if (p.u8() !== 1) edited();
    const flags = p.u8();
    if (flags & ~3) edited();
    const walk = { header: null, file: null, actions: [] };
    if (flags & 1) {
      const h = { program: p.text(40), version: p.text(40), depth: p.text(20),
                  width: p.varint(), height: p.varint(), refresh: p.varint() };
      if (!/^[\w.-]*$/.test(h.program + h.version + h.depth) || h.width > 65535 || h.height > 65535 ||
          h.refresh > 1000) edited();
      walk.header = h;
    }
    if (flags & 2) {
      const bytes = p.varint(), crc = p.bytes(4);
      walk.file = { bytes, crc: (crc[0] | crc[1] << 8 | crc[2] << 16 | crc[3] << 24) >>> 0 };
    }
    const count = p.varint();
    const streams = [];
    for (let s = 0; s < 5; ++s) streams.push(reader(p.bytes(p.varint())));
    if (!p.done() || count > body.length) edited();
    const [frames, kinds, xs, ys, words] = streams;
    let frame = 0, x = 0, y = 0;
    for (let n = 0; n < count; ++n) {
      frame += frames.varint();
      const k = kinds.u8();
      const kind = k & 0x0f, flags = k & 0xf0, name = KINDS[kind];
      if (!name || frame > 1e9) edited();
      const allowed = { move: 0, press: 0x30, release: 0x30, key: 0, keydown: 0x70, keyup: 0x20,
                        capture: 0, close: 0, deactivate: 0, activate: 0 }[name];
      if (flags & ~allowed) edited();
      const a = { frame, kind, flags, x: 0, y: 0, word: '', plain: 0, shifted: 0 };
      if (name === 'move' || ((name === 'press' || name === 'release') && flags & AT_OR_SYSTEM)) {
        x += xs.zigzag(), y += ys.zigzag();
        if (x < -32768 || x > 65535 || y < -32768 || y > 65535) edited();
        [a.x, a.y] = [x, y];
      }
      if (name === 'key' || name === 'keydown' || name === 'keyup') {
        a.word = words.text(24);
        if (!/^[\x21-\x7e]{1,24}$/.test(a.word)) edited();
      }
      if (name === 'capture') {
        a.word = words.text(100);
        if (!/^[A-Za-z0-9_][A-Za-z0-9_.-]{0,99}$/.test(a.word)) edited();
      }
      if (name === 'keydown' && flags & LAYOUT) [a.plain, a.shifted] = [words.u8(), words.u8()];
      walk.actions.push(a);
    }
    if (!streams.every((s) => s.done())) edited();
    return walk;
  }

  // The walk as a script the program plays: its first line, then one action a line.
  function scriptOf(walk) {
    const lines = [];
    const h = walk.header;
    if (h) {
      lines.push(`# korvath ${h.version} ${h.program}` + (h.depth ? ` depth=${h.depth}` : '') +
                 (h.width ? ` screen=${h.width}x${h.height}` : '') + ` refresh=${h.refresh}`);
    }
    lines.push('# A walk shared as a link.');
    for (const a of walk.actions) {
      const name = KINDS[a.kind];
      let line = `${a.frame} ${name}`;
      if (name === 'move') line += ` ${a.x} ${a.y}`;
      if (name === 'press' || name === 'release') {
        line += a.flags & RIGHT_OR_REPEAT ? ' right' : ' left';
        if (a.flags & AT_OR_SYSTEM) line += ` ${a.x} ${a.y}`;
      }
      if (name === 'key' || name === 'keydown' || name === 'keyup' || name === 'capture') line += ` ${a.word}`;
      if (name === 'keydown' && a.flags & RIGHT_OR_REPEAT) line += ' repeat';
      if ((name === 'keydown' || name === 'keyup') && a.flags & AT_OR_SYSTEM) line += ' system';
      if (name === 'keydown' && a.flags & LAYOUT) line += ` layout ${a.plain} ${a.shifted}`;
      lines.push(line);
    }
    return lines.join('\n') + '\n';
  }

  const base64url = {
    encode(bytes) {
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    },
    decode(text) {
      if (text.length % 4 === 1) throw new Fault('cut');
      const s = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '==='.slice((text.length + 3) % 4));
      const b = new Uint8Array(s.length);
      for (let i = 0; i < s.length; ++i) b[i] = s.charCodeAt(i);
      return b;
    },
  };

  async function deflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Inflated within the bound; a stream that ends before its last block is a cut link.
  async function inflate(bytes) {
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const parts = [];
    let total = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        total += value.length;
        if (total > MAX_PAYLOAD) {
          reader.cancel().catch(() => {});
          throw new Fault('large');
        }
        parts.push(value);
      }
    } catch (e) {
      if (e instanceof Fault) throw e;
      throw new Fault('cut');  // the browser says only that the data is not whole
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const p of parts) out.set(p, at), at += p.length;
    return out;
  }

  // The link of a recording (its text), to the page the walk's program has, under `base` (the
  // folder of this page, by default).
  async function linkOf(text, base = new URL('.', location.href).href) {
    const walk = parseRecording(text);
    if (!walk.actions.length) throw new Fault('no walk was recorded');
    const data = base64url.encode(await deflate(payloadOf(walk)));
    const page = walk.header && walk.header.program === 'maze_fullscreen' ? 'fullscreen.html' : 'index.html';
    const fragment = 'walk=v1.' + data;
    if (fragment.length > MAX_FRAGMENT) throw new Fault('the walk is too long for a link');
    return new URL(page, base).href + '#' + fragment;
  }

  // The walk a fragment carries (without its '#'): { walk } or { problem }, the line to say.
  async function read(fragment) {
    const say = (why) => ({ problem: `This link to a walk ${why}; the page works as without it.` });
    if (fragment.length > MAX_FRAGMENT) return say('is longer than 64 KB, more than a link to a walk can be');
    const m = /^walk=v(\d{1,6})\.([A-Za-z0-9_-]*)$/.exec(fragment);
    if (!m) return say('is not one this page can read: it was changed on the way');
    if (m[1] !== '1') return say(`is of version ${m[1]}, which this page does not know (it knows version 1)`);
    try {
      const walk = walkOf(await inflate(base64url.decode(m[2])));
      if (!walk.actions.length) throw new Fault('edited');
      return { walk };
    } catch (e) {
      if (!(e instanceof Fault)) throw e;
      if (e.message === 'cut') return say('is cut short: it was not copied whole');
      if (e.message === 'large') return say('holds more than a walk can');
      return say('was changed on the way and cannot be played');
    }
  }

  // The walk's length, for the page's words: its last action, at the rate it was recorded at.
  function seconds(walk) {
    const rate = walk.header && walk.header.refresh > 0 ? walk.header.refresh : 60;
    const last = walk.actions.length ? walk.actions[walk.actions.length - 1].frame : 0;
    return Math.max(1, Math.round(last / rate));
  }

  return { linkOf, read, scriptOf, seconds, crc32, Fault };
})();
