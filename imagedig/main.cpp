#include <cstdio>
#include <string>
#include <vector>

#include "imagedig.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return morvane::imagedig::Main(args, stdout, stderr);
}
