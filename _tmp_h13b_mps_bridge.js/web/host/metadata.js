// Labels of the window and web view this page lives in. The host appends the call with
// both labels as JSON strings.
(function (windowLabel, webviewLabel) {
  "use strict";
  window.__KESTREL_INTERNALS__.metadata = {
    currentWindow: { label: windowLabel },
    currentWebview: { windowLabel: windowLabel, label: webviewLabel },
  };
})
