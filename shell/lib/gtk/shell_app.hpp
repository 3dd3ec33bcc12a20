#pragma once
// Start-up and the life of the process.

namespace zeku::gtk {

// Runs the application; returns the process exit status (or does not return on a restart).
int run_shell(int argc, char** argv);

}  // namespace zeku::gtk
