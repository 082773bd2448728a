// The numbers of the resources the program frame asks for: the hidden cursor and the
// full-screen program's icon. Plain #defines, so that a Windows resource script can include this
// file and give a resource the number the frame loads. (The programs carry neither today: the
// hidden cursor then shows no pointer at all, and the icon is cosmetic.)
#pragma once

#define HIDDEN_CURSOR_RESOURCE 101
#define PROGRAM_ICON_RESOURCE 32512
