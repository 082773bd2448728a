// Game controllers as SDL reports them, plugged in and out while the program runs, and what
// their sticks and buttons mean for the walk (see sdl_steer.h).
#include <algorithm>

#include "platform/standin/host/sdl/sdl_steer.h"

namespace stand_in {

namespace {

struct ButtonMeaning {
  SDL_GameControllerButton button;
  PadInput::Kind kind;
  SteerDirection steer;
};

constexpr ButtonMeaning meanings[] = {
    {SDL_CONTROLLER_BUTTON_A, PadInput::left_button, SteerDirection::left},
    {SDL_CONTROLLER_BUTTON_B, PadInput::right_button, SteerDirection::left},
    {SDL_CONTROLLER_BUTTON_START, PadInput::start, SteerDirection::left},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadInput::direction, SteerDirection::left},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadInput::direction, SteerDirection::right},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadInput::direction, SteerDirection::up},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadInput::direction, SteerDirection::down},
};

const ButtonMeaning* meaning_of(int button) {
  for (const ButtonMeaning& m : meanings)
    if (m.button == button) return &m;
  return nullptr;
}

PadInput button_input(const ButtonMeaning& m, bool down) {
  PadInput in;
  in.kind = m.kind;
  in.down = down;
  in.steer = m.steer;
  return in;
}

}  // namespace

Gamepads::~Gamepads() {
  for (Pad& p : open_) SDL_GameControllerClose(p.controller);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::start() {
  if (started_) return true;
  // Only while the window has the focus, as the keyboard: a pad in another program's hands
  // does not steer the walk.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  return started_;
}

Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
  for (Pad& p : open_)
    if (p.id == id) return &p;
  return nullptr;
}

void Gamepads::handle(const SDL_Event& event, std::vector<PadInput>* out) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // The device index of the event, which SDL numbers afresh as devices come and go.
      SDL_GameController* c = SDL_GameControllerOpen(event.cdevice.which);
      if (!c) return;
      SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      if (find(id)) {
        SDL_GameControllerClose(c);  // reported twice (present at start, then added)
        return;
      }
      Pad p;
      p.controller = c;
      p.id = id;
      open_.push_back(p);
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      Pad* p = find(event.cdevice.which);
      if (!p) return;
      for (const ButtonMeaning& m : meanings)
        if (p->held[m.button] && m.kind != PadInput::start) out->push_back(button_input(m, false));
      if (p->x || p->y) out->push_back(PadInput{});
      SDL_GameControllerClose(p->controller);
      open_.erase(open_.begin() + (p - open_.data()));
      return;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* p = find(event.caxis.which);
      if (!p) return;
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        p->x = event.caxis.value;
      else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        p->y = event.caxis.value;
      else
        return;
      PadInput in;
      in.x = p->x;
      in.y = p->y;
      out->push_back(in);
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* p = find(event.cbutton.which);
      const ButtonMeaning* m = meaning_of(event.cbutton.button);
      if (!p || !m) return;
      bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
      if (p->held[m->button] == down) return;
      p->held[m->button] = down;
      out->push_back(button_input(*m, down));
      return;
    }
    default:
      return;
  }
}

}  // namespace stand_in
