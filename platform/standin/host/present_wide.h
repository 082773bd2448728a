// The hosts' widest lookups from palette indices to words: 64 pixels at a time by byte
// permutes, on x86-64 machines with AVX-512 BW and VBMI (chosen at run time), 16 at a time by
// table lookups on 64-bit ARM (NEON, which every such machine has); elsewhere there are none
// and put_span looks each pixel up alone. Internal to platform/standin/host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stand_in {

// The machine has them and the tests have not ruled them out.
bool wide_lookups_available();
// Tests: false leaves every pixel to the one-by-one path (true again restores the default).
void allow_wide_lookups(bool allowed);

// Puts indices in[0, n) as words through `planes` (byte k of each index's word in planes[k]),
// each on its factor x factor block as put_span does, for factor 1 or 2: whole groups of pixels
// from the first on. Returns how many pixels it put: a multiple of the group (64, or 16 on
// ARM), none where the machine has no wide lookups. `past_caches`: 64-byte groups that start a
// line of memory go straight to it (on x86-64).
int put_indices_wide(const uint8_t (*planes)[256], const uint8_t* in, int n, uint32_t* out,
                     size_t pitch, int factor, bool past_caches);

}  // namespace stand_in
