// Which build of a program this browser runs: the one made for WebAssembly SIMD where the
// browser validates a small SIMD module, else the plain one, which every browser with
// WebAssembly runs. shell.js asks it for the name of the .wasm to load.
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
  window.korvathWasmFile = (program) => program + (simd ? '.simd' : '') + '.wasm';
})();
