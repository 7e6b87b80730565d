// Host-call transport: `__KESTREL_INTERNALS__.postMessage` and the payload serialiser.
//
// The host appends the call with the per-run invoke key, the OS name and the channel-fetch
// command, so the key exists only as a parameter value inside this closure.
//
// Pages run after this script and may patch any global or prototype. Everything the
// transport uses is captured below, before the page can run, and every object that ever
// holds the key has a null prototype and is handed only to captured engine functions:
//   - the envelope text is concatenated from stringified primitives, never from an object
//     containing the key (JSON.stringify would consult toJSON and prototype getters);
//   - fetch gets an init object and a headers record made with Object.create(null), so
//     prototype getters, setters and Symbol.iterator patches see nothing;
//   - captured functions are called through the captured Reflect.apply, never through
//     Function.prototype.call/apply/bind, and no array holding the key is ever iterated.
// Serialising the page's own payload may run the page's toJSON methods; that is harmless
// because the payload never holds the key.
(function (invokeKey, osName, channelFetchCommand) {
  "use strict";

  // The OS name and the channel-fetch command are part of the script's signature for the
  // host; the page side sends every command, the channel fetch included, the same way.

  const apply = Reflect.apply;
  const objectCreate = Object.create;
  const objectKeys = Object.keys;
  const getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor;
  const getPrototypeOf = Object.getPrototypeOf;
  const ObjectProto = Object.prototype;
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const jsonStringify = JSON.stringify;
  const jsonParse = JSON.parse;
  const encode = encodeURIComponent;
  const toText = String;
  const toNumber = Number;
  const NativeArrayBuffer = ArrayBuffer;
  const NativeUint8Array = Uint8Array;
  const NativeMap = Map;
  const mapForEach = Map.prototype.forEach;
  const stringToLowerCase = String.prototype.toLowerCase;
  const stringIndexOf = String.prototype.indexOf;
  const stringSlice = String.prototype.slice;
  const stringTrim = String.prototype.trim;
  const promiseThen = Promise.prototype.then;
  const defineProperty = Object.defineProperty;
  const consoleObject = console;
  const consoleWarn = console.warn;
  // The document's origin, through the window's own getter: "null" for an opaque origin (a
  // sandboxed document), the creator's for a blob: document, never the address itself.
  const originProperty = getOwnPropertyDescriptor(window, "origin") ||
    getOwnPropertyDescriptor(getPrototypeOf(window), "origin");
  const originGetter = originProperty ? originProperty.get : undefined;
  const nativeFetch = typeof window.fetch === "function" ? window.fetch : undefined;
  const ipcPost = window.ipc ? window.ipc.postMessage : undefined;
  const internals = window.__KESTREL_INTERNALS__;
  const cryptoObject = window.crypto;
  const getRandomValues = cryptoObject && cryptoObject.getRandomValues;

  // Reply readers, taken from the engine's Response and Headers when it has them.
  const ResponseProto = typeof Response === "function" ? Response.prototype : undefined;
  const HeadersProto = typeof Headers === "function" ? Headers.prototype : undefined;
  const responseHeaders = ResponseProto && getOwnPropertyDescriptor(ResponseProto, "headers");
  const responseText = ResponseProto && ResponseProto.text;
  const responseArrayBuffer = ResponseProto && ResponseProto.arrayBuffer;
  const headersGet = HeadersProto && HeadersProto.get;

  const IPC_FN = "__KESTREL_TO_IPC_KEY__";
  const FAILOVER_WARNING =
    "IPC custom protocol failed, Kestrel will now use the postMessage interface instead";
  const CONTROL_HEADERS = [
    "content-type", "kestrel-callback", "kestrel-error", "kestrel-invoke-key", "kestrel-document",
  ];
  // The host's answer to a call it does not run (another key, or a call it ran already): no reply.
  const DROPPED = "dropped";

  let primaryFailed = false;

  // This document's own token, sent with each of its calls: a reply the host evaluates in the
  // view reaches this document's callbacks only when it carries the token (a reply for the
  // document before a navigation finds another one there), and the host runs each document's
  // call once by it. Drawn here, held only in this closure.
  function drawToken() {
    const bytes = new NativeUint8Array(16);
    if (typeof getRandomValues === "function") {
      apply(getRandomValues, cryptoObject, [bytes]);
    } else {
      for (let i = 0; i < bytes.length; i++) bytes[i] = (Math.random() * 256) | 0;
    }
    let text = "";
    for (let i = 0; i < bytes.length; i++) text += (bytes[i] < 16 ? "0" : "") + bytes[i].toString(16);
    return text;
  }
  const documentToken = drawToken();

  // ---- payload serialisation ------------------------------------------------------------

  function isByteSource(value) {
    return value instanceof NativeArrayBuffer || isView(value) || isArray(value);
  }

  function toBytes(value) {
    if (value instanceof NativeArrayBuffer) return new NativeUint8Array(value);
    if (isView(value)) return new NativeUint8Array(value.buffer, value.byteOffset, value.byteLength);
    const bytes = new NativeUint8Array(value.length);
    for (let i = 0; i < bytes.length; i++) bytes[i] = value[i];
    return bytes;
  }

  function byteList(bytes) {
    const list = [];
    for (let i = 0; i < bytes.length; i++) list[i] = bytes[i];
    return list;
  }

  function replacer(key, value) {
    if (value === null || (typeof value !== "object" && typeof value !== "function")) return value;
    if (typeof value[IPC_FN] === "function") return value[IPC_FN]();
    if (value instanceof NativeMap) {
      const plain = {};
      apply(mapForEach, value, [(v, k) => { plain[k] = v; }]);
      return plain;
    }
    if (value instanceof NativeArrayBuffer || value instanceof NativeUint8Array) {
      return byteList(toBytes(value));
    }
    return value;
  }

  function jsonText(value) {
    const text = apply(jsonStringify, undefined, [value, replacer]);
    return typeof text === "string" ? text : "null";
  }

  // An object that serialises as "{}" whatever the replacer and toJSON say: no own enumerable
  // keys, a plain prototype chain, nothing that would convert it. Most calls carry one (the
  // default arguments), and the serialiser's general path is a fair part of a call's cost.
  function isEmptyPlainObject(value) {
    if (value === null || typeof value !== "object" || isArray(value)) return false;
    const proto = getPrototypeOf(value);
    return (proto === ObjectProto || proto === null) && typeof value.toJSON !== "function" &&
      typeof value[IPC_FN] !== "function" && objectKeys(value).length === 0;
  }

  // Returns { bytes } for raw payloads, else { json } with the JSON text. The record has no
  // prototype, so a getter that page script puts on Object.prototype cannot answer for a member.
  function serialisePayload(payload) {
    const body = objectCreate(null);
    if (isByteSource(payload)) body.bytes = toBytes(payload);
    else body.json = payload === undefined || isEmptyPlainObject(payload) ? "{}" : jsonText(payload);
    return body;
  }

  // ---- helpers ---------------------------------------------------------------------------

  // JSON text of a primitive; never called with an object.
  function quote(primitive) {
    const text = apply(jsonStringify, undefined, [primitive]);
    return typeof text === "string" ? text : "null";
  }

  function lower(text) {
    return apply(stringToLowerCase, text, []);
  }

  function isControlHeader(name) {
    const lowered = lower(name);
    for (let i = 0; i < CONTROL_HEADERS.length; i++) {
      if (CONTROL_HEADERS[i] === lowered) return true;
    }
    return false;
  }

  function warn(text) {
    try {
      apply(consoleWarn, consoleObject, [text]);
    } catch (_) {
      // A console that throws must not stop the call.
    }
  }

  // Without the engine's getter nothing is claimed: the host refuses an unreadable origin.
  function pageOrigin() {
    return typeof originGetter === "function" ? toText(apply(originGetter, window, [])) : "null";
  }

  function deliver(id, data) {
    const run = internals.runCallback;
    if (typeof run === "function") run(id, data);
  }

  // Copies the caller's headers (a Headers object, a list of pairs or a plain record) as
  // name/value text pairs. Only page data is touched here; the key is added afterwards.
  function callerHeaders(source) {
    const pairs = [];
    if (source === null || typeof source !== "object") return pairs;
    if (typeof source.forEach === "function" && !isArray(source)) {
      source.forEach((value, name) => { pairs[pairs.length] = [toText(name), toText(value)]; });
    } else if (isArray(source)) {
      for (let i = 0; i < source.length; i++) {
        const pair = source[i];
        pairs[pairs.length] = [toText(pair[0]), toText(pair[1])];
      }
    } else {
      const names = objectKeys(source);
      for (let i = 0; i < names.length; i++) pairs[pairs.length] = [names[i], toText(source[names[i]])];
    }
    return pairs;
  }

  // ---- fallback path: the "ipc" script message handler ------------------------------------

  function optionsText(options, blocked) {
    if (options === null || typeof options !== "object") {
      return blocked ? "{\"customProtocolIpcBlocked\":true}" : "{}";
    }
    const copy = objectCreate(null);
    const names = objectKeys(options);
    for (let i = 0; i < names.length; i++) copy[names[i]] = options[names[i]];
    if (blocked) copy.customProtocolIpcBlocked = true;
    return jsonText(copy);
  }

  function sendFallback(call) {
    const body = call.body;
    let payloadText;
    if (body.bytes) {
      payloadText = "[";
      for (let i = 0; i < body.bytes.length; i++) payloadText += (i ? "," : "") + body.bytes[i];
      payloadText += "]";
    } else {
      payloadText = body.json;
    }
    const text =
      "{\"cmd\":" + quote(call.cmd) +
      ",\"callback\":" + quote(call.callback) +
      ",\"error\":" + quote(call.error) +
      ",\"payload\":" + payloadText +
      ",\"options\":" + optionsText(call.options, primaryFailed) +
      (body.bytes ? ",\"payloadType\":\"bytes\"" : "") +
      ",\"__KESTREL_INVOKE_KEY__\":" + quote(invokeKey) +
      ",\"__KESTREL_PAGE_ORIGIN__\":" + quote(pageOrigin()) +
      ",\"__KESTREL_DOCUMENT__\":" + quote(documentToken) +
      "}";
    apply(ipcPost, undefined, [text]);
  }

  // ---- primary path: POST on the ipc scheme ----------------------------------------------

  function mediaType(contentType) {
    const text = contentType === null || contentType === undefined ? "" : toText(contentType);
    const cut = apply(stringIndexOf, text, [";"]);
    return lower(apply(stringTrim, cut < 0 ? text : apply(stringSlice, text, [0, cut]), []));
  }

  function readHeader(response, name) {
    const headers = responseHeaders && responseHeaders.get
      ? apply(responseHeaders.get, response, []) : response.headers;
    return headersGet ? apply(headersGet, headers, [name]) : headers.get(name);
  }

  function readBody(response, type) {
    if (type === "application/json" || type === "text/plain") {
      const text = responseText ? apply(responseText, response, []) : response.text();
      return apply(promiseThen, text, [(t) => (type === "application/json" ? apply(jsonParse, undefined, [t]) : t)]);
    }
    return responseArrayBuffer ? apply(responseArrayBuffer, response, []) : response.arrayBuffer();
  }

  function onReply(call, response) {
    let ok;
    let pending;
    try {
      const outcome = readHeader(response, "Kestrel-Response");
      if (outcome === DROPPED) return;  // not answered: the promise stays pending
      ok = outcome === "ok";
      pending = readBody(response, mediaType(readHeader(response, "Content-Type")));
    } catch (err) {
      deliver(call.error, toText(err));
      return;
    }
    apply(promiseThen, pending, [
      (data) => deliver(ok ? call.callback : call.error, data),
      (err) => deliver(call.error, toText(err)),
    ]);
  }

  function onTransportFailure(call) {
    if (call.failedOver) return;
    call.failedOver = true;
    warn(FAILOVER_WARNING);
    primaryFailed = true;
    sendFallback(call);
  }

  function sendPrimary(call) {
    const headers = objectCreate(null);
    const extra = callerHeaders(call.options !== null && typeof call.options === "object"
      ? call.options.headers : undefined);
    for (let i = 0; i < extra.length; i++) {
      if (!isControlHeader(extra[i][0])) headers[extra[i][0]] = extra[i][1];
    }
    headers["Content-Type"] = call.body.bytes ? "application/octet-stream" : "application/json";
    headers["Kestrel-Callback"] = toText(call.callback);
    headers["Kestrel-Error"] = toText(call.error);
    headers["Kestrel-Invoke-Key"] = invokeKey;
    headers["Kestrel-Document"] = documentToken;

    const init = objectCreate(null);
    init.method = "POST";
    init.body = call.body.bytes ? call.body.bytes : call.body.json;
    init.headers = headers;

    let reply;
    try {
      reply = apply(nativeFetch, window, ["ipc://localhost/" + encode(call.cmd), init]);
    } catch (_) {
      onTransportFailure(call);
      return;
    }
    apply(promiseThen, reply, [
      (response) => onReply(call, response),
      () => onTransportFailure(call),
    ]);
  }

  // ---- entry point ---------------------------------------------------------------------

  // Identifiers are passed through as they are when they are numbers already. Half of them are
  // above 2^31, and converting them made the engine's optimised code of this function guess a
  // small integer, fail, and be compiled again and again.
  function callbackId(value) {
    return typeof value === "number" ? value : toNumber(value);
  }

  function postMessage(message) {
    const call = objectCreate(null);
    call.cmd = toText(message.cmd);
    call.callback = callbackId(message.callback);
    call.error = callbackId(message.error);
    call.options = message.options;
    call.body = serialisePayload(message.payload);
    call.failedOver = false;
    if (primaryFailed || typeof nativeFetch !== "function") {
      primaryFailed = true;
      sendFallback(call);
    } else {
      sendPrimary(call);
    }
  }

  internals.postMessage = postMessage;
  // The guard of the host's fallback replies; fixed, so no page script can answer for it.
  defineProperty(internals, "isCurrentDocument", {
    value: function isCurrentDocument(token) { return token === documentToken; },
  });
})
