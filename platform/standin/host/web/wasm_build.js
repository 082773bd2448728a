// Which build of the program this browser runs, fetched from the page's first moments: the
// build made for WebAssembly SIMD where the browser validates a small SIMD module, else the
// plain one, which every browser with WebAssembly runs. This script stands in the page's head,
// so the .wasm and the bundled wall image are asked for before the rest of the page has
// loaded, and the .wasm is compiled as it arrives; shell.js takes the responses (counting
// their bytes as they come) and the compiled module from here.
'use strict';

(() => {
  // A module of one function that returns a 128-bit constant (v128.const).
  const simdModule = new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // header, version 1
    0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // type: () -> v128
    0x03, 0x02, 0x01, 0x00,                          // one function of that type
    0x0a, 0x16, 0x01, 0x14, 0x00, 0xfd, 0x0c,        // its code: v128.const
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0b,
  ]);
  let simd;
  try {
    simd = WebAssembly.validate(simdModule);
  } catch (e) {
    simd = false;
  }
  const wasmFile = (program) => program + (simd ? '.simd' : '') + '.wasm';
  window.korvathWasmFile = wasmFile;

  const program = document.currentScript && document.currentScript.dataset.program;
  if (!program) return;
  const file = wasmFile(program);
  const responses = { [file]: fetch(file), 'image.mur': fetch('image.mur') };
  // Compiled from a copy of the response as it arrives; null where that cannot be (a server
  // that does not call it application/wasm), and shell.js compiles the bytes it received.
  const compiled = responses[file].then((r) => (r.ok ? WebAssembly.compileStreaming(r.clone()) : null))
    .catch(() => null);
  window.korvathEarly = {
    // The response for `name` asked for early, once; null for any other.
    response(name) {
      const r = responses[name];
      delete responses[name];
      return r || null;
    },
    module(name) { return name === file ? compiled : Promise.resolve(null); },
  };
})();
