// Asks a view's page whether it still answers: a script evaluated behind everything sent to it
// before (keys included) comes back once the page's thread has had its turn; a page stuck in a
// script never lets it.
#include <functional>
#include <memory>

#include "backends/gtk/gtk_backend_impl.h"
#include "runtime/backend_rules/unanswered_page.h"

namespace playnook::backend::gtk {

namespace {

// One question in flight: told once, by the page's answer or the limit, whichever comes first.
struct Question {
  GObjectPtr<WebKitWebView> view;  // held until told
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  std::function<void(bool)> done;
  guint limit = 0;
  bool told = false;
  int owners = 2;  // the evaluation's callback and the timer, each until it has run or is removed
};

void tell(Question& question, bool answered) {
  if (question.told) return;
  question.told = true;
  auto done = std::move(question.done);
  done(answered);
}

void release(Question* question) {
  if (--question->owners == 0) delete question;  // NOLINT(cppcoreguidelines-owning-memory): owned by the two callbacks
}

}  // namespace

void ask_page(WebKitWebView* view, std::function<void(bool answered)> done) {
  auto* question = new Question;  // NOLINT(cppcoreguidelines-owning-memory)
  question->view = ref(view);
  question->done = std::move(done);
  // In a world of its own: nothing of the page's can see or stop it.
  webkit_web_view_evaluate_javascript(
      view, "0", -1, "playnook-answer", nullptr, question->cancellable.get(),
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* q = static_cast<Question*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value != nullptr) g_object_unref(value);
        // An error is an answer too (no page process, a page gone), unless the limit cancelled it.
        const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error != nullptr) g_error_free(error);
        if (!cancelled && q->limit != 0) {
          g_source_remove(q->limit);  // answered in time: the limit will not run
          q->limit = 0;
          release(q);
          tell(*q, true);
        }
        release(q);
      },
      question);
  question->limit = g_timeout_add(
      static_cast<guint>(backend_rules::kPageAnswerLimit.count()),
      +[](gpointer data) -> gboolean {
        auto* q = static_cast<Question*>(data);
        q->limit = 0;
        g_cancellable_cancel(q->cancellable.get());
        tell(*q, false);
        release(q);
        return G_SOURCE_REMOVE;
      },
      question);
}

}  // namespace playnook::backend::gtk
