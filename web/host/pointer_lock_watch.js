// Tells the host when this document's pointer lock starts or ends, so that it can work around the
// engine's repainting quirk of that moment (backends/gtk/pointer_lock_repaint.cpp). Runs in a script
// world of its own: the page can neither see the handler nor remove the listener.
(function () {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const host = handlers && handlers.pointerLock;
  if (!host) return;
  document.addEventListener('pointerlockchange', function () {
    host.postMessage(document.pointerLockElement !== null);
  }, true);
})();
