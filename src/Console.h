#ifndef QUORVANE_CONSOLE_H_
#define QUORVANE_CONSOLE_H_

// The end of a run: waits until one character arrives on standard input, or
// until it is at its end or closed. The character is discarded.
void WaitForAnyKey();

#endif  // QUORVANE_CONSOLE_H_
