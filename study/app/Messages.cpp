#include "app/Messages.h"

#include <cstdio>

namespace study {

void Complain(const std::string& what) {
  std::fprintf(stderr, "QuorvaneStudy: %s\n", what.c_str());
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace study
