#include "gtk/main_loop.hpp"

#include <gio/gio.h>

#include <exception>
#include <memory>

#include "gtk/gobject_ptr.hpp"

namespace zeku::gtk {

namespace {

struct Step {
  std::function<void()> run;
};

gboolean run_step(gpointer data) {
  try {
    static_cast<Step*>(data)->run();
  } catch (const std::exception& error) {
    g_warning("main-loop step failed: %s", error.what());
  } catch (...) {
    g_warning("main-loop step failed");
  }
  return G_SOURCE_REMOVE;
}

struct WorkerJob {
  std::function<void()> work;
  std::function<void()> done;
};

void run_job(GTask* task, gpointer, gpointer data, GCancellable*) {
  try {
    static_cast<WorkerJob*>(data)->work();
  } catch (...) {
    g_warning("worker job failed");
  }
  g_task_return_boolean(task, TRUE);
}

// On the main loop. The job is owned here, not by the task: the task's last reference may be
// dropped on the worker thread, and nothing of the job may go with it there.
void finish_job(GObject*, GAsyncResult*, gpointer data) {
  auto job = reclaim<WorkerJob>(data);
  try {
    job->done();
  } catch (...) {
    g_warning("worker completion failed");
  }
}

}  // namespace

void post_to_main(std::function<void()> step, unsigned delay_ms) {
  gpointer data = hand_over(std::make_unique<Step>(Step{std::move(step)}));
  if (delay_ms == 0) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_step, data, destroy_handed_over<Step>);
  } else {
    g_timeout_add_full(G_PRIORITY_DEFAULT, delay_ms, run_step, data, destroy_handed_over<Step>);
  }
}

void run_on_worker(std::function<void()> work, std::function<void()> done) {
  gpointer job = hand_over(std::make_unique<WorkerJob>(WorkerJob{std::move(work), std::move(done)}));
  auto task = GRef<GTask>::adopt(g_task_new(nullptr, nullptr, finish_job, job));
  g_task_set_task_data(task.get(), job, nullptr);
  // The task keeps itself alive until finish_job has run.
  g_task_run_in_thread(task.get(), run_job);
}

}  // namespace zeku::gtk
