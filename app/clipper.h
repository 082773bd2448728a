// The viewport clipper both views draw their lines through.
#pragma once

// Clips a closed polygon (count ints, two per vertex, last vertex repeating the first) against
// -c <= x <= c, -d <= y <= d in place and moves it by (a, b). count 0: nothing left. The array
// must hold the largest result: for a segment, 12 ints.
void clip_to_viewport(int* count, int* vertices, int a, int b, int c, int d);
