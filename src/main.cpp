#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>

#include "Console.h"
#include "Program.h"
#include "Run.h"

namespace {

// Standard output refused part of the report; `what()` gives the system's
// reason, taken from the `errno` of the failing call.
class ReportWriteError : public std::runtime_error {
 public:
  explicit ReportWriteError(int error_number)
      : std::runtime_error(std::string("cannot write the report: ") +
                           (error_number != 0 ? std::strerror(error_number) : "unknown error")) {}
};

// Throws ReportWriteError if a write to standard output has failed since
// `errno` was last cleared. Every end of line flushes, and a failed stream
// writes nothing more, so the reason is that of the first failing call.
void CheckReport() {
  if (!std::cout) {
    throw ReportWriteError(errno);
  }
}

// The initial population is not reported.
void ReportGeneration(int generation, int average, const Program& best) {
  if (generation > 0) {
    errno = 0;
    PrintGeneration(average, best);
    CheckReport();
  }
}

// Flushed here, so that a prompt that cannot be written fails the run
// before anything waits.
void Prompt() {
  errno = 0;
  std::cout << "press any key to quit..." << std::flush;
  CheckReport();
}

}  // namespace

// Any arguments are ignored. A run that cannot be completed (exhausted
// memory, a report that cannot be written) keeps what is already written,
// says why in one line on standard error, skips the prompt and the wait and
// exits with status 1; a closed pipe still ends the program by SIGPIPE.
int main() {
  try {
    RunEvolution(static_cast<unsigned>(time(nullptr)), kDefaultPopulation, kDefaultGenerations,
                 ReportGeneration);
    Prompt();
  } catch (const std::bad_alloc&) {
    std::cerr << "Quorvane: out of memory" << std::endl;
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "Quorvane: " << error.what() << std::endl;
    return 1;
  }
  WaitForAnyKey();
  return 0;
}
