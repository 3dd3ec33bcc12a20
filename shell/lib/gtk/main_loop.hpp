#pragma once
// Handing work to the main loop and to worker threads.

#include <functional>
#include <nlohmann/json.hpp>

#include "core/outcome.hpp"

namespace zeku::gtk {

// Runs `step` from the main loop soon, after the current callback has returned, or once
// `delay_ms` have passed.
void post_to_main(std::function<void()> step, unsigned delay_ms = 0);

// Runs `work` on GLib's worker pool and `done` on the main loop with its outcome; an exception
// thrown by `work` becomes a failure with its text.
void run_on_worker(std::function<Outcome<nlohmann::json>()> work, std::function<void(Outcome<nlohmann::json>)> done);

}  // namespace zeku::gtk
