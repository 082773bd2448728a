// The walk's --help: what it is, its argument and its controls. The words are those of
// docs/words.txt, made into a string literal at build time (docs/words.py).
#include "platform/program_help.h"

const char program_help_text[] =
#include "words/program_help.inc"
    ;
