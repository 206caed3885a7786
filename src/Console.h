#ifndef QUORVANE_CONSOLE_H_
#define QUORVANE_CONSOLE_H_

// The end of a run: waits for one key on standard input and discards it.
//
// When standard input is a terminal, the key counts as soon as it is
// pressed, without Enter and without echo, and the terminal is left as it
// was, also when the program is interrupted, terminated or hung up during
// the wait. Stopped during the wait (Ctrl-Z), the program first puts the
// terminal back, and once continued in the foreground it takes single keys
// again. If the terminal cannot be switched, this waits as for any other
// input. Otherwise one character is read from the standard input stream; an
// input at its end or closed ends the wait at once.
// REQUIRES: the prompt has been written and flushed.
void WaitForAnyKey();

#endif  // QUORVANE_CONSOLE_H_
