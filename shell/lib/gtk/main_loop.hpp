#pragma once
// Handing work to the main loop and to worker threads.

#include <functional>

namespace zeku::gtk {

// Runs `step` from the main loop soon, after the current callback has returned, or once
// `delay_ms` have passed.
void post_to_main(std::function<void()> step, unsigned delay_ms = 0);

// Runs `work` on GLib's worker pool, then `done` on the main loop. Both closures are destroyed
// on the main loop after `done` has run, so what they hold (a reply to the page, a script
// context) is never released on a worker.
void run_on_worker(std::function<void()> work, std::function<void()> done);

}  // namespace zeku::gtk
