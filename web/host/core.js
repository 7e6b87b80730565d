// Core page runtime: pattern object, `ipc` dispatcher, callback registry, `invoke`, and
// the delivery of host events to page listeners.
(function () {
  "use strict";

  const internals = window.__KESTREL_INTERNALS__;
  const getRandomValues = window.crypto.getRandomValues.bind(window.crypto);
  const POLL_MS = 50;

  function deepFreeze(value) {
    if (value !== null && typeof value === "object" && !Object.isFrozen(value)) {
      Object.freeze(value);
      for (const key of Object.keys(value)) deepFreeze(value[key]);
    }
    return value;
  }

  Object.defineProperty(internals, "__KESTREL_PATTERN__", {
    value: deepFreeze({ pattern: "brownfield" }),
  });

  // "brownfield": page messages go straight to the transport.
  internals.ipc = Object.freeze(function ipc(message) {
    internals.postMessage(message);
  });

  internals.convertFileSrc = function convertFileSrc(filePath, protocol = "asset") {
    return `${protocol}://localhost/${encodeURIComponent(filePath)}`;
  };

  // ---- callback registry -----------------------------------------------------------------

  const callbacks = new Map();
  internals.callbacks = callbacks;

  // Identifiers come from the engine's random source in batches: one call into it for every
  // 256 identifiers instead of one per identifier, which was the dearest step of a host call.
  const idPool = new Uint32Array(256);
  let idPoolNext = idPool.length;

  function randomId() {
    if (idPoolNext === idPool.length) {
      getRandomValues(idPool);
      idPoolNext = 0;
    }
    return idPool[idPoolNext++];
  }

  function newCallbackId() {
    let id;
    do {
      id = randomId();
    } while (callbacks.has(id));
    return id;
  }

  internals.transformCallback = function transformCallback(callback, once = false) {
    const id = newCallbackId();
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id);
      return callback && callback(data);
    });
    return id;
  };

  internals.unregisterCallback = function unregisterCallback(id) {
    callbacks.delete(id);
  };

  internals.runCallback = function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(`[kestrel] no page callback is registered under id ${id}; ` +
        "the page may have been reloaded while the host was still answering a call.");
    }
  };

  // ---- invoke ----------------------------------------------------------------------------

  const sendQueue = [];
  let pollTimer = null;

  function flushWhenReady() {
    if (typeof internals.ipc !== "function") return;
    clearInterval(pollTimer);
    pollTimer = null;
    while (sendQueue.length > 0) internals.ipc(sendQueue.shift());
  }

  function send(message) {
    if (typeof internals.ipc === "function" && sendQueue.length === 0) {
      internals.ipc(message);
      return;
    }
    sendQueue.push(message);
    if (pollTimer === null) pollTimer = setInterval(flushWhenReady, POLL_MS);
  }

  internals.invoke = function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = internals.transformCallback((result) => {
        resolve(result);
        internals.unregisterCallback(error);
      }, true);
      const error = internals.transformCallback((failure) => {
        reject(failure);
        internals.unregisterCallback(callback);
      }, true);
      send({ cmd, callback, error, payload, options });
    });
  };

  // ---- host events -----------------------------------------------------------------------

  // event name -> listener id -> { target, handlerId }; the host fills it in when a
  // listener is registered.
  const listeners = {};
  Object.defineProperty(window, "__internal_unstable_listeners_object_id__", { value: listeners });

  Object.defineProperty(window, "__internal_unstable_listeners_function_id__", {
    value: function deliverEvent(eventData, ids) {
      const byId = listeners[eventData.event] || {};
      for (const id of ids) {
        const entry = byId[id];
        if (!entry) continue;
        eventData.id = id;
        internals.runCallback(entry.handlerId, eventData);
      }
    },
  });
})();
