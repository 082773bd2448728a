// Gamepads on the page (the Gamepad API): read at every animation frame while one is
// connected, nothing otherwise. With the standard layout the left stick steers (steer.js), the
// pad's arrows are the arrow keys, the south button (A) is the left button, the east one (B)
// the right button and Start leaves the title (a click) or starts a walk the page waits to
// start. shell.js gives the hands: `stick(x, y)`, `direction(d, down)`, `button(name, down)`.
'use strict';

window.korvathGamepad = (() => {
  // Buttons of the standard layout.
  const buttons = { 0: 'left', 1: 'right', 9: 'start', 12: 'up', 13: 'down', 14: 'west', 15: 'east' };
  const directions = { up: 'up', down: 'down', west: 'left', east: 'right' };
  let hands = null;
  let polling = false;
  const last = new Map();  // pad index: { stick: [x, y], pressed: {name: bool} }

  function pads() {
    try {
      return [...(navigator.getGamepads ? navigator.getGamepads() : [])].filter((p) => p && p.connected);
    } catch (e) {
      return [];  // not allowed here (a permissions policy)
    }
  }

  function poll() {
    polling = false;
    const now = pads();
    const seen = new Set();
    for (const pad of now) {
      seen.add(pad.index);
      const state = last.get(pad.index) || { stick: [0, 0], pressed: {} };
      last.set(pad.index, state);
      const stick = [pad.axes[0] || 0, pad.axes[1] || 0];
      if (stick[0] !== state.stick[0] || stick[1] !== state.stick[1]) {
        state.stick = stick;
        hands.stick(stick[0], stick[1]);
      }
      for (const [i, name] of Object.entries(buttons)) {
        const b = pad.buttons[i];
        const down = !!b && (b.pressed || b.value > 0.5);
        if (down === !!state.pressed[name]) continue;
        state.pressed[name] = down;
        if (directions[name]) hands.direction(directions[name], down);
        else hands.button(name, down);
      }
    }
    // A pad gone lets go of what it held.
    for (const [index, state] of last) {
      if (seen.has(index)) continue;
      last.delete(index);
      if (state.stick[0] || state.stick[1]) hands.stick(0, 0);
      for (const [name, down] of Object.entries(state.pressed)) {
        if (!down) continue;
        if (directions[name]) hands.direction(directions[name], false);
        else if (name !== 'start') hands.button(name, false);
      }
    }
    if (now.length) watch();
  }

  function watch() {
    if (polling || !hands) return;
    polling = true;
    requestAnimationFrame(poll);
  }

  window.addEventListener('gamepadconnected', watch);
  window.addEventListener('gamepaddisconnected', watch);
  return {
    attach(h) {
      hands = h;
      if (pads().length) watch();
    },
  };
})();
