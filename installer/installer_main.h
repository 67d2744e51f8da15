// The installer's entry: icon mode, window mode or unattended mode from the command line.
#pragma once

namespace morvane::installer {

int InstallerMain(int argc, char** argv);

}  // namespace morvane::installer
