// Steering without a pointer, on the page: the arrow keys, W, A, S, D (by their place on the
// keyboard) and a gamepad's stick (gamepad.js) move the pointer as a finger holding it would.
// Held, a key takes the pointer steadily away from the picture's centre, as far as `reach`
// picture pixels in `growthMs`, and keeps it there; opposite keys cancel; the stick's offset,
// in proportion to its deflection past a dead zone, adds to it; let go, the pointer is back at
// the centre. The program gets only the pointer's moves (through the hands shell.js gives),
// never the keys. The same rules as the SDL host's finger, so a walk steers alike everywhere.
'use strict';

window.korvathSteer = (() => {
  const reach = 96;
  const growthMs = 500;
  const stickReach = 160;
  const deadZone = 8000 / 32767;

  // A stick axis (-1..1) as an offset in picture pixels.
  function stickOffset(axis) {
    const magnitude = Math.min(Math.abs(axis), 1);
    if (magnitude <= deadZone) return 0;
    const offset = Math.trunc(stickReach * (magnitude - deadZone) / (1 - deadZone) + 1e-9);
    return axis < 0 ? -offset : offset;
  }

  // The finger: which steering keys are held since when, and the stick.
  function makeFinger() {
    const held = { left: false, right: false, up: false, down: false };
    const since = [0, 0];
    const stick = [0, 0];
    const direction = (axis) => (axis === 0 ? held.right - held.left : held.down - held.up);
    const axisOf = (d) => (d === 'left' || d === 'right' ? 0 : 1);
    return {
      key(d, down, now) {
        const axis = axisOf(d);
        const before = direction(axis);
        held[d] = down;
        if (direction(axis) !== before) since[axis] = now;
      },
      stick(x, y) {
        stick[0] = x;
        stick[1] = y;
      },
      letGo() {
        held.left = held.right = held.up = held.down = false;
        stick[0] = stick[1] = 0;
      },
      holding() {
        return !!(direction(0) || direction(1) || stickOffset(stick[0]) || stickOffset(stick[1]));
      },
      offset(now) {
        return [0, 1].map((axis) => {
          const elapsed = Math.min(Math.max(now - since[axis], 0), growthMs);
          return direction(axis) * Math.floor(reach * elapsed / growthMs) + stickOffset(stick[axis]);
        });
      },
      growing(now) {
        return [0, 1].some((axis) => direction(axis) !== 0 && now - since[axis] < growthMs);
      },
    };
  }

  // KeyboardEvent.code (the key's place) to a direction.
  const codes = {
    ArrowLeft: 'left', KeyA: 'left', ArrowRight: 'right', KeyD: 'right',
    ArrowUp: 'up', KeyW: 'up', ArrowDown: 'down', KeyS: 'down',
  };

  // The page's hands: `size()` the picture's size, `move(x, y)` puts the pointer at a
  // picture pixel. Returns what the keys and the gamepad call.
  function hands({ size, move }) {
    const finger = makeFinger();
    let down = false;  // the finger has the pointer away from where it was let go
    let ticking = false;
    const now = () => performance.now();
    function steer() {
      const holding = finger.holding();
      if (!holding && !down) return;
      down = holding;
      const [w, h] = size();
      const [dx, dy] = finger.offset(now());
      move(Math.min(w - 1, Math.max(0, (w >> 1) + dx)), Math.min(h - 1, Math.max(0, (h >> 1) + dy)));
      // While the offset grows, each display frame moves the pointer on.
      if (finger.growing(now()) && !ticking) {
        ticking = true;
        requestAnimationFrame(() => {
          ticking = false;
          steer();
        });
      }
    }
    return {
      // A key event: true when it is a steering key (then it is the finger's, not the program's).
      key(isDown, e) {
        const d = codes[e.code];
        if (!d) return false;
        if (!e.repeat) finger.key(d, isDown, now());
        steer();
        return true;
      },
      direction(d, isDown) {
        finger.key(d, isDown, now());
        steer();
      },
      stick(x, y) {
        finger.stick(x, y);
        steer();
      },
      letGo() {
        finger.letGo();
        steer();
      },
    };
  }

  return { hands };
})();
