#include "gtk/main_loop.hpp"

#include <gio/gio.h>

#include <exception>
#include <optional>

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
  std::function<Outcome<nlohmann::json>()> work;
  std::function<void(Outcome<nlohmann::json>)> done;
  std::optional<Outcome<nlohmann::json>> result;
};

void run_job(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<WorkerJob*>(data);
  try {
    job->result = job->work();
  } catch (const std::exception& error) {
    job->result = Outcome<nlohmann::json>(fail(error.what()));
  } catch (...) {
    job->result = Outcome<nlohmann::json>(fail("the worker failed"));
  }
  g_task_return_boolean(task, TRUE);
}

void finish_job(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<WorkerJob*>(g_task_get_task_data(G_TASK(result)));
  try {
    job->done(job->result ? std::move(*job->result) : Outcome<nlohmann::json>(fail("the worker gave no result")));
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

void run_on_worker(std::function<Outcome<nlohmann::json>()> work, std::function<void(Outcome<nlohmann::json>)> done) {
  auto task = GRef<GTask>::adopt(g_task_new(nullptr, nullptr, finish_job, nullptr));
  g_task_set_task_data(task.get(),
                       hand_over(std::make_unique<WorkerJob>(WorkerJob{std::move(work), std::move(done), {}})),
                       destroy_handed_over<WorkerJob>);
  // The task keeps itself alive until finish_job has run.
  g_task_run_in_thread(task.get(), run_job);
}

}  // namespace zeku::gtk
