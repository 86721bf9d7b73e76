#pragma once
// What the contract's two Linux desktops (X11 and Wayland) share: the
// backend, started once per run, the pump, and shell commands for the tools
// that act as the user and the window manager.

#include <functional>
#include <string>

#include "platform/Platform.h"

namespace contract {

// The Linux backend, installed and initialised on first use; ends the run
// when it does not start.
platform::Platform& linuxBackend();

// Dispatches what is queued until `done` holds; false after some ten seconds.
bool pumpLinuxUntil(const std::function<bool()>& done);

// Runs a shell command; its standard output without the trailing blanks.
std::string run(const std::string& command);

}  // namespace contract
