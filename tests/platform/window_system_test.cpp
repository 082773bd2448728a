// The window system: which messages are sent inside which call, what the queue hands out and
// in which order, painting, closing, and a window procedure that leaves by unwinding.
#include <gtest/gtest.h>

#include <vector>

#include "platform/standin/core/core.h"
#include "platform/standin/user/user.h"
#include "platform/ddraw.h"
#include "platform/testing.h"
#include "platform/windows.h"

namespace {

using stand_in_testing::LoggedMessage;

// A private message number, well above the platform's own.
constexpr UINT kSentinel = 0x0400 + 17;

// What the procedure saw, and how it answers.
struct Recorder {
  // Filled on entry to the procedure, by messages sent inside a call and by dispatched ones alike,
  // so its order is the real order of delivery.
  std::vector<UINT> seen;
  // When false, WM_PAINT falls through to DefWindowProcA, which validates the window without
  // showing a frame.
  bool paint_with_begin_end = true;
  // When true, WM_DESTROY leaves record_proc by an exception instead of returning.
  bool unwind_on_destroy = false;
};
// Global because a window procedure is a plain function and can carry no state of its own. SetUp
// puts the defaults back before each test.
Recorder rec;

// A type of its own, so that catching it cannot match any other exception.
struct ResumeToken {};

LRESULT record_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Recorded before the switch, so a message whose handling throws is still counted.
  rec.seen.push_back(m);
  switch (m) {
    case WM_PAINT:
      if (rec.paint_with_begin_end) {
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (rec.unwind_on_destroy) {
        // The program frame's shutdown: post the quit, drain until it arrives, then resume.
        PostQuitMessage(0);
        // The quit must be posted before this loop, or GetMessageA would have nothing to end on.
        // The loop also takes WM_QUIT out of the queue, so the code that catches the exception
        // does not meet it later.
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        throw ResumeToken{};
      }
      return 0;
  }
  // WM_CLOSE ends up here too: DefWindowProcA destroys the window, which enters this procedure
  // again with WM_DESTROY before the close has returned.
  return DefWindowProcA(w, m, wp, lp);
}

class WindowSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the registration, because a reset forgets the window classes.
    stand_in_testing::reset();
    rec = Recorder{};
    WNDCLASSA wc{};
    wc.lpfnWndProc = record_proc;
    wc.lpszClassName = "OutputWClass";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // Zero means failure, and a fatal failure in SetUp keeps the test body from running. This call
    // also counts in call_count("RegisterClassA").
    ASSERT_NE(RegisterClassA(&wc), 0);
  }

  // The size is that of the whole window. A popup has no frame, so it is all client area; with
  // WS_SYSMENU alone, borders and caption are taken off it. Without WS_VISIBLE the window stays
  // hidden and inactive. Gives nullptr when creation fails.
  HWND make(DWORD style, int w = 640, int h = 400) {
    return CreateWindowExA(0, "OutputWClass", "Korvath", style, 0, 0, w, h, nullptr, nullptr,
                           nullptr, nullptr);
  }

  // Everything waiting, as the library's pump takes it.
  std::vector<MSG> drain() {
    // Holds only what the queue handed out. Messages sent directly, such as WM_ACTIVATEAPP, appear
    // in rec.seen but not here.
    std::vector<MSG> got;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      got.push_back(msg);
      // The quit is kept in the result but belongs to no window, so it is not dispatched; anything
      // behind it stays queued.
      if (msg.message == WM_QUIT) break;
      DispatchMessageA(&msg);
    }
    return got;
  }
};

TEST_F(WindowSystem, CreationSendsCreateThenActivationWhenVisible) {
  HWND w = make(WS_POPUP | WS_VISIBLE | WS_SYSMENU);
  ASSERT_NE(w, nullptr);
  // All three are sent before CreateWindowExA returns. There is no WM_PAINT yet, since painting
  // waits for the queue or for UpdateWindow.
  EXPECT_EQ(rec.seen, (std::vector<UINT>{WM_CREATE, WM_ACTIVATEAPP, WM_QUERYNEWPALETTE}));
  EXPECT_TRUE(stand_in::desktop().program_active);
  EXPECT_EQ(GetFocus(), w);
  auto log = stand_in_testing::message_log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].wparam, 1u);  // gaining activation
}

TEST_F(WindowSystem, ShowWindowActivatesOnceAndUpdateWindowPaintsAtOnce) {
  HWND w = make(WS_SYSMENU, 647, 425);
  // Without WS_VISIBLE, creation stops at WM_CREATE and the activation waits for ShowWindow.
  EXPECT_EQ(rec.seen, (std::vector<UINT>{WM_CREATE}));
  EXPECT_FALSE(stand_in::desktop().program_active);
  ShowWindow(w, SW_SHOWDEFAULT);
  EXPECT_EQ(rec.seen, (std::vector<UINT>{WM_CREATE, WM_ACTIVATEAPP, WM_QUERYNEWPALETTE}));
  UpdateWindow(w);
  EXPECT_EQ(rec.seen.back(), static_cast<UINT>(WM_PAINT));
  EXPECT_EQ(stand_in_testing::frames_shown(), 1);
  // Painted: neither a second UpdateWindow nor the queue paints again.
  size_t n = rec.seen.size();
  UpdateWindow(w);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(rec.seen.size(), n);
  ShowWindow(w, SW_SHOW);  // already visible: no second activation
  EXPECT_EQ(rec.seen.size(), n);
}

TEST_F(WindowSystem, CaptionedWindowSizeGivesExactClientArea) {
  int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  int cap = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(bx, 1);
  EXPECT_EQ(by, 1);
  EXPECT_GT(cap, 0);
  for (int zoom : {1, 2}) {
    // With borders of 1, zoom 2 asks for 1280 + 7 = 1287 pixels across and must leave exactly 1280
    // for the client area.
    HWND w = make(WS_SYSMENU, 640 * zoom + 7 * bx, 400 * zoom + 6 * by + cap);
    PAINTSTRUCT ps;
    // A new window is wholly invalid, so the paint rectangle is the full client area, even though
    // this window was never shown and no WM_PAINT was taken.
    ASSERT_NE(BeginPaint(w, &ps), nullptr);
    EXPECT_EQ(ps.rcPaint.right, 640 * zoom);
    EXPECT_EQ(ps.rcPaint.bottom, 400 * zoom);
    EndPaint(w, &ps);
    stand_in::ClientSurface* s = stand_in::client_surface_of(GetDC(w));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 640 * zoom);
    EXPECT_EQ(s->height, 400 * zoom);
    DestroyWindow(w);
  }
  // WS_SYSMENU adds no frame to a popup: 640 x 400 stays 640 x 400.
  HWND popup = make(WS_POPUP | WS_SYSMENU, 640, 400);
  stand_in::ClientSurface* s = stand_in::client_surface_of(GetDC(popup));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 640);
  EXPECT_EQ(s->height, 400);
}

TEST_F(WindowSystem, InvalidationOnlyMarksAndThePaintComesLastAndOnce) {
  HWND w = make(WS_POPUP | WS_VISIBLE);
  drain();  // the first paint
  rec.seen.clear();
  // Two invalidations in a row are still owed only one paint.
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE);
  InvalidateRect(w, nullptr, FALSE);
  EXPECT_TRUE(rec.seen.empty());
  // Posted after the invalidation yet handed out before it: WM_PAINT is made only when nothing
  // else is waiting.
  PostMessageA(w, kSentinel, 0, 0);
  auto got = drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, static_cast<UINT>(kSentinel));
  EXPECT_EQ(got[1].message, static_cast<UINT>(WM_PAINT));
  EXPECT_TRUE(drain().empty());
}

TEST_F(WindowSystem, PaintNotValidatedIsNotRepeatedUntilInvalidatedAgain) {
  rec.paint_with_begin_end = false;  // DefWindowProcA validates
  HWND w = make(WS_POPUP | WS_VISIBLE);
  // Exactly one message shows that DefWindowProcA validated. Otherwise the paint would be owed
  // again after each dispatch and drain would not end.
  EXPECT_EQ(drain().size(), 1u);
  EXPECT_EQ(stand_in_testing::frames_shown(), 0);  // no EndPaint, no picture
  // TRUE asks for the background to be erased, which BeginPaint reports in fErase.
  InvalidateRect(w, nullptr, TRUE);
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);  // validates: the queue owes nothing now
  EXPECT_TRUE(ps.fErase);
  EndPaint(w, &ps);
  EXPECT_TRUE(drain().empty());
}

TEST_F(WindowSystem, PointerMessagesCarryClientPixelsButtonsAndSetCursorFirst) {
  HWND w = make(WS_POPUP | WS_VISIBLE);
  drain();
  rec.seen.clear();
  // 700 lies outside the 640-pixel window, and the position is still passed on unclipped.
  stand_in_testing::user_move(700, 12);
  stand_in_testing::user_button(true, true);
  stand_in_testing::user_button(true, false);
  // The log also holds the messages of creation and first paint, so the new entries are counted
  // from here.
  auto log_before = stand_in_testing::message_log().size();
  auto got = drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(LOWORD(got[0].lParam), 700);
  EXPECT_EQ(HIWORD(got[0].lParam), 12);
  EXPECT_EQ(got[0].wParam, 0u);
  EXPECT_EQ(got[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
  // wParam gives the buttons held after the event: the left one on the press, none on the release.
  EXPECT_EQ(got[1].wParam, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(got[2].message, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_EQ(got[2].wParam, 0u);
  // Each is preceded by WM_SETCURSOR (window, HTCLIENT | message << 16), then dispatched.
  auto log = stand_in_testing::message_log();
  ASSERT_EQ(log.size() - log_before, 6u);
  for (int i = 0; i < 3; ++i) {
    // Entries come in pairs. For the press, i = 1, WM_SETCURSOR is at log_before + 2 and
    // WM_LBUTTONDOWN at log_before + 3.
    const LoggedMessage& sc = log[log_before + 2 * i];
    EXPECT_EQ(sc.message, static_cast<UINT>(WM_SETCURSOR));
    EXPECT_EQ(sc.wparam, reinterpret_cast<WPARAM>(w));
    // For WM_LBUTTONDOWN, 0x0201, this is 0x02010001.
    EXPECT_EQ(sc.lparam,
              static_cast<LPARAM>(HTCLIENT | (static_cast<LPARAM>(got[i].message) << 16)));
    EXPECT_EQ(log[log_before + 2 * i + 1].message, got[i].message);
  }
}

TEST_F(WindowSystem, KeyMessagesCarryScanCodeAndStateBits) {
  make(WS_POPUP | WS_VISIBLE);
  drain();
  stand_in_testing::user_key_down('A');
  // The second argument marks the press as an auto-repeat of a key already held.
  stand_in_testing::user_key_down('A', true);
  stand_in_testing::user_key_up('A');
  auto got = drain();
  ASSERT_EQ(got.size(), 3u);
  for (const MSG& m : got) {
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(m.lParam & 0xFFFF, 1);         // repeat count
    EXPECT_EQ(m.lParam >> 16 & 0xFF, 0x1E);  // scan code of A
  }
  EXPECT_EQ(got[0].message, static_cast<UINT>(WM_KEYDOWN));
  // Bit 30 tells whether the key was down before, bit 31 whether it is being released. The mask
  // also drops sign bits that the shift may bring in. A release of A, 0xC01E0001, gives 3.
  EXPECT_EQ(got[0].lParam >> 30 & 3, 0);  // first press
  EXPECT_EQ(got[1].lParam >> 30 & 3, 1);  // auto-repeat: was down
  EXPECT_EQ(got[2].message, static_cast<UINT>(WM_KEYUP));
  EXPECT_EQ(got[2].lParam >> 30 & 3, 3);  // was down, is being released
}

TEST_F(WindowSystem, CloseBecomesDestroyAndRemovesQueuedMessages) {
  HWND w = make(WS_POPUP | WS_VISIBLE);
  drain();
  rec.seen.clear();
  stand_in_testing::user_close();
  stand_in_testing::user_move(1, 1);  // queued behind the close: goes with the window
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
  // DefWindowProcA destroys the window inside this dispatch, so WM_DESTROY has been handled by the
  // time it returns.
  DispatchMessageA(&msg);
  EXPECT_EQ(rec.seen, (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(stand_in_testing::main_window_alive());
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(DestroyWindow(w));  // once only
  EXPECT_EQ(rec.seen.size(), 2u);
}

TEST_F(WindowSystem, GetMessageWaitsAndReturnsZeroForQuit) {
  make(WS_POPUP | WS_VISIBLE);
  drain();
  // With no window the message belongs to the thread: GetMessageA hands it out, but it has no
  // procedure to go to.
  PostMessageA(nullptr, kSentinel, 7, 0);
  PostQuitMessage(3);
  MSG msg;
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.message, static_cast<UINT>(kSentinel));
  // Zero is what ends a message loop. The quit comes after the message posted before it, and its
  // wParam is the exit code.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(WindowSystem, UnwindingOutOfDestroyLeavesTheStandInConsistent) {
  rec.unwind_on_destroy = true;
  HWND w = make(WS_POPUP | WS_VISIBLE);
  drain();
  stand_in_testing::user_close();
  // Queued behind the close, so it is still waiting when the destruction starts its own message
  // loop.
  stand_in_testing::user_key('Q');
  bool resumed = false;
  try {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  } catch (const ResumeToken&) {
    resumed = true;
  }
  EXPECT_TRUE(resumed);
  EXPECT_FALSE(IsWindow(w));
  // The destruction must have cleared this despite the exception, or the next window would get no
  // activation messages.
  EXPECT_FALSE(stand_in::desktop().program_active);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // the key went with the window
  // The destruction message came once, and the stand-in still works afterwards.
  int destroys = 0;
  for (UINT m : rec.seen) destroys += m == WM_DESTROY;
  EXPECT_EQ(destroys, 1);
  // Turns the unwinding off and empties the list, so the next window is judged alone.
  rec = Recorder{};
  HWND again = make(WS_POPUP | WS_VISIBLE);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, w);  // handles are never reused
  EXPECT_EQ(rec.seen, (std::vector<UINT>{WM_CREATE, WM_ACTIVATEAPP, WM_QUERYNEWPALETTE}));
  EXPECT_EQ(drain().size(), 1u);  // its first paint
}

TEST_F(WindowSystem, UnwindingThroughUpdateWindowAndDestroyWindowDirectly) {
  rec.unwind_on_destroy = true;
  HWND w = make(WS_POPUP | WS_VISIBLE);
  EXPECT_THROW(DestroyWindow(w), ResumeToken);
  // The handle is dead although DestroyWindow never returned normally, and the calls below must
  // refuse it.
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(UpdateWindow(w));
  EXPECT_FALSE(InvalidateRect(w, nullptr, FALSE));
  EXPECT_EQ(BeginPaint(w, nullptr), nullptr);
  EXPECT_EQ(GetDC(w), nullptr);
}

TEST_F(WindowSystem, FocusChangesAreSentWhenTakenAndOnlyOnChange) {
  HWND w = make(WS_POPUP | WS_VISIBLE);
  drain();
  rec.seen.clear();
  stand_in_testing::user_focus(false);
  stand_in_testing::user_focus(false);  // no change: nothing
  stand_in_testing::user_focus(true);
  EXPECT_TRUE(rec.seen.empty());  // nothing runs until the queue is read
  // Still active, because the loss is not applied until the queue is read.
  EXPECT_TRUE(stand_in::desktop().program_active);
  MSG msg;
  // Returns FALSE because focus changes are sent inside the call and not handed out as queued
  // messages.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(rec.seen, (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATEAPP, WM_QUERYNEWPALETTE}));
  auto log = stand_in_testing::message_log();
  ASSERT_GE(log.size(), 3u);
  // The last three entries are the loss, the gain and the palette query. Only a gain is followed
  // by WM_QUERYNEWPALETTE.
  EXPECT_EQ(log[log.size() - 3].wparam, 0u);
  EXPECT_EQ(log[log.size() - 2].wparam, 1u);
  EXPECT_EQ(GetFocus(), w);
}

TEST_F(WindowSystem, FocusLossAfterActivationLosesDirectDrawsPagesAndGivesTheDisplayBack) {
  HWND w = make(WS_POPUP | WS_VISIBLE);
  drain();
  IDirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  // Exclusive full-screen use comes first: the mode change and the flipping surface depend on it.
  ASSERT_EQ(dd->SetCooperativeLevel(w, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  desc.dwBackBufferCount = 1;
  IDirectDrawSurface* primary = nullptr;
  ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
  EXPECT_TRUE(stand_in::desktop().exclusive);
  EXPECT_FALSE(stand_in_testing::exclusive_pages().lost);

  stand_in_testing::user_focus(false);
  // Reading the queue is what carries out the focus loss, and with it the loss of the pages.
  drain();
  EXPECT_FALSE(stand_in::desktop().program_active);
  EXPECT_TRUE(stand_in_testing::exclusive_pages().lost);
  EXPECT_FALSE(stand_in::desktop().exclusive);

  stand_in_testing::user_focus(true);
  drain();
  EXPECT_TRUE(stand_in::desktop().exclusive);
  // The display returns with the focus, but lost pages have to be asked back with Restore.
  EXPECT_EQ(primary->Restore(), DD_OK);
  EXPECT_FALSE(stand_in_testing::exclusive_pages().lost);
  primary->Release();
  dd->Release();
  EXPECT_EQ(stand_in_testing::directdraw_objects_alive(), 0);
}

TEST_F(WindowSystem, FaultsAndFailuresGiveNoHandle) {
  // Fails the next call only.
  stand_in_testing::fail_call("CreateWindowExA", 1);
  EXPECT_EQ(make(WS_POPUP), nullptr);
  EXPECT_NE(make(WS_POPUP), nullptr);  // once only
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = record_proc;
  wc.lpszClassName = "outputwclass";  // class names ignore case
  EXPECT_EQ(RegisterClassA(&wc), 0);
  wc.lpszClassName = "Other";
  // The third argument keeps the fault in force, so both calls below fail until clear_faults.
  stand_in_testing::fail_call("RegisterClassA", 1, true);
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(RegisterClassA(&wc), 0);
  stand_in_testing::clear_faults();
  EXPECT_NE(RegisterClassA(&wc), 0);
  // Failed calls count as well: one in SetUp and four here.
  EXPECT_EQ(stand_in_testing::call_count("RegisterClassA"), 5);
  // Only a successful creation counts; the injected failure and the unknown class do not.
  EXPECT_EQ(stand_in_testing::windows_created(), 1);
}

TEST_F(WindowSystem, CursorsIconsAndMessageBoxes) {
  // Any non-null instance will do here. It means a module's own resources, of which there are
  // none.
  EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(&rec), MAKEINTRESOURCEA(101)), nullptr);
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
  // 32512 is the number of IDI_APPLICATION, but the system icon is found only with a null
  // instance.
  EXPECT_EQ(LoadIconA(reinterpret_cast<HINSTANCE>(&rec), MAKEINTRESOURCEA(32512)), nullptr);
  EXPECT_TRUE(stand_in_testing::pointer_visible());
  SetCursor(nullptr);
  EXPECT_FALSE(stand_in_testing::pointer_visible());
  // SetCursor returns the cursor before it, which is null because the pointer was hidden.
  EXPECT_EQ(SetCursor(arrow), nullptr);
  EXPECT_TRUE(stand_in_testing::pointer_visible());
  EXPECT_EQ(stand_in_testing::current_cursor(), arrow);
  // Answers IDOK at once and keeps the texts for message_boxes, so the test never waits for a
  // user.
  EXPECT_EQ(MessageBoxA(nullptr, "Please, switch to 256 colors mode.", "Wrong Display Mode", MB_OK),
            IDOK);
  auto boxes = stand_in_testing::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Wrong Display Mode");
  EXPECT_EQ(boxes[0].text, "Please, switch to 256 colors mode.");
}

TEST_F(WindowSystem, ResetForgetsWindowsClassesAndQueue) {
  HWND w = make(WS_POPUP | WS_VISIBLE);
  // Leaves both a posted message and the first paint outstanding, and the reset must drop both.
  PostMessageA(w, kSentinel, 0, 0);
  stand_in_testing::reset();
  EXPECT_FALSE(IsWindow(w));
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(make(WS_POPUP), nullptr);  // the class went too
  EXPECT_EQ(stand_in_testing::windows_created(), 0);
  EXPECT_FALSE(stand_in::desktop().program_active);
}

}  // namespace
