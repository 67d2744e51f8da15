#include "launcher.h"

int main(int argc, char** argv) { return morvane::launcher::Run(argc, argv); }
