// First host start-up script of every page: marks the page as hosted, creates the internal
// host object and the `window.ipc` bridge to the "ipc" script message handler.
(function () {
  "use strict";

  // Captured now, before any page script runs: later patches of these globals, of
  // window.webkit or of Function.prototype cannot reach what passes through `ipc`.
  const apply = Reflect.apply;
  const toText = String;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;

  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers ? handlers.ipc : undefined;
  const handlerPost = handler ? handler.postMessage : undefined;

  defineProperty(window, "isKestrel", { value: true });

  if (!("__KESTREL_INTERNALS__" in window)) {
    defineProperty(window, "__KESTREL_INTERNALS__", { value: { plugins: {} } });
  }

  function postMessage(message) {
    if (typeof handlerPost !== "function") {
      throw new Error("the ipc message handler is not available in this page");
    }
    apply(handlerPost, handler, [toText(message)]);
  }

  defineProperty(window, "ipc", { value: freeze({ postMessage: freeze(postMessage) }) });
})();
