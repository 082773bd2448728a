// The tests' switches of the views, off unless a test sets them.
#include "app/views_testing.h"

ViewTesting view_testing = {};

void reset_view_testing() { view_testing = {}; }
