// The tests' hooks and settings of the views, off unless a test sets them. Built into the app's
// build for the tests only.
#include "app/views_testing.h"

ViewTesting view_testing = {};

void reset_view_testing() {
  view_testing = {};
  set_widest_column_path(0);
}
