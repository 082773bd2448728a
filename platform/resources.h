// The numbers of the resources the program frame asks for: the hidden cursor and the
// full-screen program's icon. Plain #defines, so that a Windows resource script can include this
// file and give a resource the number the frame loads. (The Windows programs carry the icon,
// platform/win32/resources.rc.in, and no cursor: the hidden cursor then shows no pointer at
// all. The stand-in's programs carry neither.)
#pragma once

#define HIDDEN_CURSOR_RESOURCE 101
#define PROGRAM_ICON_RESOURCE 32512
