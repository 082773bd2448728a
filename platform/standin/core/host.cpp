// The host in use, and what every host needs: the pacing and the code-page conversion.
#include <cstdint>
#include <thread>

#include "platform/standin/core/host.h"

namespace stand_in {

namespace {

std::unique_ptr<Host>& host_slot() {
  static std::unique_ptr<Host> slot;
  return slot;
}

}  // namespace

void install_host(std::unique_ptr<Host> host) {
  // The old host goes first: a real window closes before another host starts.
  host_slot().reset();
  host_slot() = std::move(host);
}

Host& host() {
  // Only a tool, or a test, asks before the program's start has installed one.
  std::unique_ptr<Host>& slot = host_slot();
  if (!slot) slot = default_host();
  return *slot;
}

void FramePacer::wait(std::chrono::steady_clock::duration period) {
  if (period <= std::chrono::steady_clock::duration::zero()) return;
  auto now = std::chrono::steady_clock::now();
  if (next < now - period) next = now;
  std::this_thread::sleep_until(next);
  next += period;
}

std::string western_to_utf8(const std::string& text) {
  // cp1252's 0x80-0x9F; the five unassigned bytes keep their own code point.
  static const uint16_t high_controls[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (unsigned char c : text) {
    uint32_t cp = c >= 0x80 && c < 0xA0 ? high_controls[c - 0x80] : c;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace stand_in
