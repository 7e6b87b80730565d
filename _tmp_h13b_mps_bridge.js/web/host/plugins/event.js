// Page side of host event listeners: removes a listener's page callback.
(function () {
  "use strict";
  const internals = window.__KESTREL_INTERNALS__;

  function unregisterListener(event, eventId) {
    const registry = window.__internal_unstable_listeners_object_id__;
    const byId = registry && registry[event];
    const entry = byId && byId[eventId];
    if (!entry) return;
    delete byId[eventId];
    internals.unregisterCallback(entry.handlerId);
  }

  Object.defineProperty(window, "__KESTREL_EVENT_PLUGIN_INTERNALS__", {
    value: Object.freeze({ unregisterListener }),
  });
})();
