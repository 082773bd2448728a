// These tests never start the program frame, but the library's frame (pulled in by the
// backend's shutdown) names the application's entry: this one only reports being reached.
#include <gtest/gtest.h>

#include "zorv/zorv.h"

int app_main(int, char**) {
  ADD_FAILURE() << "the program frame was started by a library test";
  return 0;
}
