#include "gtk/shell_app.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/data_dirs.hpp"
#include "core/file_io.hpp"
#include "core/identity.hpp"
#include "core/private_files.hpp"
#include "core/window_config.hpp"
#include "gtk/gtk_host.hpp"
#include "gtk/toolkit.hpp"

namespace zeku::gtk {

namespace {

// The one switch of the program: lets WebKitWebDriver drive the windows.
constexpr std::string_view kAutomationSwitch = "--automation";

struct Run {
  int exit_code;
  bool restart;
};

Run run_windows(const WindowConfig& main_window, bool automation) {
  DataDirs dirs = data_dirs_from_environment();
  // Before the web view puts its data inside: the folder and the shell's files are private.
  if (auto secured = secure_private_folder(dirs.data, {approved_folders_file, biometric_file}); !secured) {
    g_warning("data folder %s: %s", dirs.data.c_str(), secured.error().c_str());
  }
  GtkHost host(std::move(dirs), automation);
  host.open_main_window(main_window);
  toolkit::run_main_loop();
  return {host.exit_code(), host.restart_requested()};
}

// After a restart the web processes of the previous image are still our children, unknown to
// this image; watching them lets them be reaped instead of lingering as zombies.
void reap_inherited_children() {
  const std::string list = "/proc/self/task/" + std::to_string(::getpid()) + "/children";
  auto children = read_file(list);
  if (!children) return;
  std::istringstream pids(children.value());
  for (GPid pid; pids >> pid;) {
    g_child_watch_add(
        pid, [](GPid ended, gint, gpointer) { g_spawn_close_pid(ended); }, nullptr);
  }
}

int restart_with(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
  std::cerr << "cannot restart: " << system_message(errno) << "\n";
  return 1;
}

}  // namespace

int run_shell(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  bool automation = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) automation = automation || arguments[i] == kAutomationSwitch;

  auto main_window = find_main_window(configured_windows());
  if (!main_window) {
    std::cerr << main_window.error() << "\n";
    return 1;
  }

  if (!toolkit::init(argc, argv)) {
    std::cerr << identity::product_name << " needs a graphical display (for example, run it under xvfb-run).\n";
    return 1;
  }
  reap_inherited_children();
  g_set_prgname(std::string(identity::identifier).c_str());
  g_set_application_name(std::string(identity::product_name).c_str());

  // The host and its windows are gone before a restart replaces the process, so the web
  // processes have let go of the profile.
  const Run run = run_windows(main_window.value(), automation);
  return run.restart ? restart_with(arguments) : run.exit_code;
}

}  // namespace zeku::gtk
