#include <conio.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "Console.h"

namespace {

// _isatty holds for every character device, NUL and serial ports included;
// only a console has a console mode.
bool InputIsConsole() {
  DWORD mode = 0;
  return _isatty(_fileno(stdin)) != 0 && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

}  // namespace

// A console hands over a key as soon as it is pressed only through _getch,
// which reads the keyboard and not the stream, so the prompt is flushed
// first. Any other input (a pipe, a file, NUL) is read as a stream: one
// character, or its end.
void WaitForAnyKey() {
  if (InputIsConsole()) {
    std::cout.flush();
    _getch();
    return;
  }
  std::cin.get();
}
