// The stand-in has said it all: every console line went to standard error as it was written.
#include "platform/failure_report.h"

void report_failed_start(const char*) {}
