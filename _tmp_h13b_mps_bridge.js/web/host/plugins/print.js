// window.print asks the host to print this web view instead of opening the engine's
// modal dialog, which would stall page scripts.
(function () {
  "use strict";
  window.print = function print() {
    const internals = window.__KESTREL_INTERNALS__;
    const webview = internals.metadata && internals.metadata.currentWebview;
    return internals.invoke("plugin:webview|print", { label: webview ? webview.label : undefined });
  };
})();
