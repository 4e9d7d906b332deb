// The program entry and what it owns: the console's name and stream, the frame-buffer device's
// stream, the line buffer, and the colours of the start-up status lines.
#pragma once

#include <cstdio>

#define STRING_LEN 100
#define RESET "\033[0m"
#define RED "\033[31m"
#define GREEN "\033[32m"

extern char TXT_Display[10];
extern FILE* txt_disp;
extern FILE* Frame_Buffer;
extern char* String;

// The program entry (called by the tiny main()). Returns the process's exit status.
int demo_main(int args, char** arg);
