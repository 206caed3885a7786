#include <iostream>

#include "Console.h"

// Reading from the standard input stream flushes standard output first, so
// the prompt is visible before the wait.
void WaitForAnyKey() { std::cin.get(); }
