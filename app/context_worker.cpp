/*
 * Builds the context on a thread with an explicit stack size and passes it back through a Job on
 * the caller's stack. The caller joins at once, so the Job outlives the worker and the two threads
 * never use it together.
 */
#include "app/context_worker.h"

#include <pthread.h>

#include <cstring>
#include <optional>

#include "app/compiled_assets.h"
#include "runtime/base/fatal.h"
#include "runtime/base/thread_attributes.h"
#include "web/app_scripts.h"
#include "web/runtime_scripts.h"

namespace playnook {

namespace {
struct Job {
  context::AssetStore assets;
  std::optional<context::Context> result;
};

void* build(void* data) {
  auto* job = static_cast<Job*>(data);
  // Comes before the build so that a fatal message carries this thread's name.
  base::name_current_thread(kContextThreadName);
  auto built = context::build_context(application_data(), std::move(job->assets),
                                      {embedded::api_core_js, embedded::api_shell_js});
  if (!built) base::fatal("failed to build the application context", built.error().message);
  job->result.emplace(std::move(built.value()));
  return nullptr;
}
}  // namespace

context::Context build_context_on_worker(context::AssetStore assets) {
  Job job{std::move(assets), std::nullopt};
  base::ThreadAttributes attributes;
  // Pthread calls return their error number instead of setting errno, so it is kept for strerror.
  int error = pthread_attr_setstacksize(&attributes.attr, kContextThreadStack);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes.attr, build, &job);
  if (error != 0) base::fatal("unable to create thread with 8MiB stack", std::strerror(error));
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

}  // namespace playnook
