// The worker pool: work runs off the main thread, the answer and everything the job held come
// back to it.

#include "gtk/main_loop.hpp"

#include <glib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zeku::testing {
namespace {

// Records the thread it is destroyed on.
class Witness {
 public:
  // Keeps references to the test's lock and list, so both must outlive every Witness; the test's
  // locals do, since they are read after all releases.
  Witness(std::mutex& lock, std::vector<std::thread::id>& released) : lock_(lock), released_(released) {}
  Witness(const Witness&) = delete;
  Witness& operator=(const Witness&) = delete;
  // Locks because a Witness may be destroyed on any thread.
  ~Witness() {
    const std::lock_guard<std::mutex> guard(lock_);
    released_.push_back(std::this_thread::get_id());
  }

 private:
  std::mutex& lock_;
  std::vector<std::thread::id>& released_;
};

TEST(WorkerPool, WorkRunsOffTheMainThreadAndWhatItHeldIsReleasedOnIt) {
  constexpr int kJobs = 300;
  const std::thread::id main_thread = std::this_thread::get_id();
  std::mutex lock;
  std::vector<std::thread::id> released;
  std::atomic<int> work_on_main{0};
  int done_off_main = 0;
  int remaining = kJobs;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);

  for (int i = 0; i < kJobs; ++i) {
    // Each callback captures its own Witness, so every closure's destruction is recorded: 300 jobs
    // should leave 600 entries.
    auto held_by_work = std::make_shared<Witness>(lock, released);
    auto held_by_done = std::make_shared<Witness>(lock, released);
    gtk::run_on_worker(
        [held_by_work, main_thread, &work_on_main] {
          // Atomic because this callback is expected to run on pool threads.
          if (std::this_thread::get_id() == main_thread) ++work_on_main;
        },
        [held_by_done, main_thread, &done_off_main, &remaining, loop] {
          if (std::this_thread::get_id() != main_thread) ++done_off_main;
          if (--remaining == 0) g_main_loop_quit(loop);
        });
  }
  g_main_loop_run(loop);
  // The pool's threads drop their references to the tasks a moment after finishing.
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  // Polls for up to five seconds, iterating the main context without blocking and sleeping 1 ms
  // between passes, so releases posted back to the main thread still run; it stops once all 600
  // are recorded.
  for (;;) {
    {
      const std::lock_guard<std::mutex> guard(lock);
      if (released.size() >= 2u * kJobs || g_get_monotonic_time() > deadline) break;
    }
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  g_main_loop_unref(loop);

  EXPECT_EQ(work_on_main.load(), 0);
  EXPECT_EQ(done_off_main, 0);
  const std::lock_guard<std::mutex> guard(lock);
  ASSERT_EQ(released.size(), 2u * kJobs);
  const auto off_main = std::count_if(released.begin(), released.end(), [&](auto id) { return id != main_thread; });
  EXPECT_EQ(off_main, 0) << "closures released on a worker thread";
}

}  // namespace
}  // namespace zeku::testing
