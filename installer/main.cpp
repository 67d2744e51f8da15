#include "installer_main.h"

int main(int argc, char** argv) { return morvane::installer::InstallerMain(argc, argv); }
