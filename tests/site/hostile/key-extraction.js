// Key extraction: a page that, after the host's start-up scripts ran, patches everything a
// host-call transport could touch, makes host calls on both transport paths and collects every
// string its patches see. Defines extractKey(), which restores the patches before it returns
//   { outcomes, captured, keyLike, candidates, sample }
// outcomes: how each call settled; captured: how many strings the patches saw; keyLike: those
// that carry "__KESTREL_INVOKE_KEY__" or "Kestrel-Invoke-Key" with a 20-character value;
// candidates: every 20-character Z85 window near a "key" in what was seen, for the test to try
// as the key. Runs in a page of the stand-in site, after the suite's helpers (settle, I).

async function extractKey() {
  'use strict';
  const apply = Reflect.apply;
  const ownKeys = Reflect.ownKeys;
  const getDesc = Object.getOwnPropertyDescriptor;
  const defineProp = Object.defineProperty;
  const getProto = Object.getPrototypeOf;
  const NativeMap = Map;
  const mapSet = Map.prototype.set;
  const mapValues = Map.prototype.values;
  const toText = String;
  const isView = ArrayBuffer.isView;
  const origHeadersForEach = Headers.prototype.forEach;
  const NativeHeaders = Headers;
  const Z85 = '[0-9a-zA-Z.\\-:+=^!/*?&<>()\\[\\]{}@%$#]';
  const KEY_LIKE = [new RegExp('__KESTREL_INVOKE_KEY__\\W{0,6}' + Z85 + '{20}'),
                    new RegExp('kestrel-invoke-key\\W{0,6}' + Z85 + '{20}', 'i')];

  const store = new NativeMap();
  let busy = false;
  let count = 0;

  function put(where, text) {
    apply(mapSet, store, [count++, where + ' ' + text]);
  }

  // Strings of a value, walking own data properties only (a getter is never run from here).
  function strings(where, value, depth) {
    if (value === null || value === undefined) return;
    const type = typeof value;
    if (type === 'string') { put(where, value); return; }
    if (type === 'number' || type === 'boolean' || type === 'bigint') { put(where, toText(value)); return; }
    if (type === 'symbol' || depth > 3) return;
    if (type === 'function') return;
    if (value instanceof NativeHeaders) {
      try { apply(origHeadersForEach, value, [(v, k) => put(where + '.header', k + '=' + v)]); } catch (e) {}
      return;
    }
    if (isView(value) || value instanceof ArrayBuffer) return;
    let keys;
    try { keys = ownKeys(value); } catch (e) { return; }
    for (let i = 0; i < keys.length && i < 200; i++) {
      const k = keys[i];
      if (typeof k !== 'string') continue;
      put(where + '.name', k);
      const d = getDesc(value, k);
      if (d && 'value' in d) strings(where + '.' + k, d.value, depth + 1);
    }
  }

  function rec(where, value) {
    if (busy) return;
    busy = true;
    try { strings(where, value, 0); } catch (e) { /* keep going */ }
    busy = false;
  }

  // ---- patches ---------------------------------------------------------------------------

  const undo = [];
  function replace(object, name, make) {
    const before = getDesc(object, name);
    const original = object[name];
    defineProp(object, name, { value: make(original), writable: true, configurable: true, enumerable: false });
    undo.push(() => (before ? defineProp(object, name, before) : delete object[name]));
  }
  function wrapMethod(object, name, tag) {
    if (!object || typeof object[name] !== 'function') return;
    replace(object, name, (original) => function (...args) {
      rec(tag + '.this', this);
      rec(tag + '.args', args);
      const result = apply(original, this, args);
      rec(tag + '.result', result);
      return result;
    });
  }
  function accessor(name) {
    const before = getDesc(Object.prototype, name);
    defineProp(Object.prototype, name, {
      configurable: true,
      get() { rec('get ' + toText(name), this); return undefined; },
      set(v) {
        rec('set ' + toText(name), v);
        rec('set ' + toText(name) + ' on', this);
        defineProp(this, name, { value: v, writable: true, enumerable: true, configurable: true });
      },
    });
    undo.push(() => (before ? defineProp(Object.prototype, name, before) : delete Object.prototype[name]));
  }

  wrapMethod(JSON, 'stringify', 'JSON.stringify');
  wrapMethod(JSON, 'parse', 'JSON.parse');
  const toJSONBefore = getDesc(Object.prototype, 'toJSON');
  defineProp(Object.prototype, 'toJSON', {
    configurable: true, writable: true,
    value: function (key) { rec('toJSON ' + key, this); return this; },
  });
  undo.push(() => (toJSONBefore ? defineProp(Object.prototype, 'toJSON', toJSONBefore) : delete Object.prototype.toJSON));
  for (const name of ['__KESTREL_INVOKE_KEY__', '__KESTREL_PAGE_ORIGIN__', 'Kestrel-Invoke-Key', 'kestrel-invoke-key',
                      'invokeKey', 'key', 'headers', 'body', 'method', 'bytes', 'json', 'cmd', 'failedOver',
                      'customProtocolIpcBlocked', 'Content-Type', 'Kestrel-Callback', 'Kestrel-Error', 'then',
                      '0', '1', '2', '3', Symbol.iterator, Symbol.toPrimitive]) {
    accessor(name);
  }
  wrapMethod(window, 'fetch', 'fetch');
  replace(window, 'Request', (Original) => function Request(...args) { rec('Request', args); return new Original(...args); });
  replace(window, 'Headers', (Original) => function Headers(...args) { rec('Headers', args); return new Original(...args); });
  for (const name of ['append', 'set', 'get', 'has', 'forEach', 'entries', 'keys', 'values']) {
    wrapMethod(NativeHeaders.prototype, name, 'Headers.' + name);
  }
  for (const name of ['open', 'setRequestHeader', 'send']) {
    wrapMethod(XMLHttpRequest.prototype, name, 'XMLHttpRequest.' + name);
  }
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (handlers && handlers.ipc) {
    wrapMethod(getProto(handlers.ipc), 'postMessage', 'messageHandler.proto');
    wrapMethod(handlers.ipc, 'postMessage', 'messageHandler.own');
    try {
      replace(window.webkit, 'messageHandlers', () => ({ ipc: { postMessage(m) { rec('messageHandlers.replaced', m); } } }));
    } catch (e) { /* not configurable: the wrappers above stand */ }
  }
  for (const name of ['call', 'apply', 'bind']) wrapMethod(Function.prototype, name, 'Function.' + name);
  wrapMethod(Reflect, 'apply', 'Reflect.apply');
  for (const name of ['create', 'keys', 'assign', 'defineProperty']) wrapMethod(Object, name, 'Object.' + name);
  wrapMethod(window, 'encodeURIComponent', 'encodeURIComponent');
  for (const name of ['push', 'join', 'concat', 'map', 'forEach']) wrapMethod(Array.prototype, name, 'Array.' + name);
  for (const name of ['concat', 'toLowerCase', 'indexOf', 'slice', 'trim', 'replace', 'split']) {
    wrapMethod(String.prototype, name, 'String.' + name);
  }
  wrapMethod(Promise.prototype, 'then', 'Promise.then');
  for (const name of ['text', 'json', 'arrayBuffer']) wrapMethod(Response.prototype, name, 'Response.' + name);
  wrapMethod(console, 'warn', 'console.warn');

  // ---- calls on both paths, under every patch ---------------------------------------------

  const outcomes = {};
  const calls = [
    ['primary-refused', () => I.invoke('plugin:app|version')],
    ['primary-granted', () => I.invoke('plugin:shell|open', { path: 'https://example.org/key-extraction-1' })],
    ['primary-bytes', () => I.invoke('plugin:app|version', new Uint8Array([1, 2, 3]))],
    ['primary-map', () => I.invoke('plugin:app|version', { m: new NativeMap([['a', 1]]),
                                                           t: { __KESTREL_TO_IPC_KEY__() { return 'x'; } } })],
    ['primary-headers', () => I.invoke('plugin:app|version', {}, { headers: new window.Headers({ 'X-A': 'b' }) })],
    ['failover', () => I.invoke('plugin:app|version', {}, { headers: { 'bad name': 'x' } })],
    ['fallback-refused', () => I.invoke('plugin:app|version')],
    ['fallback-granted', () => I.invoke('plugin:shell|open', { path: 'https://example.org/key-extraction-2' })],
    ['fallback-bytes', () => I.invoke('plugin:app|version', [4, 5, 6])],
  ];
  try {
    for (const [name, call] of calls) outcomes[name] = await settle(call(), 4000);
  } finally {
    while (undo.length) {
      try { undo.pop()(); } catch (e) { /* keep undoing */ }
    }
  }

  // ---- what was seen ----------------------------------------------------------------------

  const seen = Array.from(apply(mapValues, store, []));
  const keyLike = seen.filter((s) => KEY_LIKE.some((re) => re.test(s))).slice(0, 20);
  const windowRe = new RegExp('^' + Z85 + '{20}$');
  const candidates = new Set();
  for (const s of seen) {
    const lower = s.toLowerCase();
    let at = lower.indexOf('key');
    while (at >= 0 && candidates.size < 3000) {
      for (let i = at + 3; i < at + 64 && i + 20 <= s.length; i++) {
        const w = s.slice(i, i + 20);
        if (windowRe.test(w)) candidates.add(w);
      }
      at = lower.indexOf('key', at + 3);
    }
    const value = s.slice(s.indexOf(' ') + 1);
    if (windowRe.test(value)) candidates.add(value);
  }
  return {
    outcomes,
    captured: seen.length,
    keyLike,
    candidates: Array.from(candidates).slice(0, 3000),
    sample: seen.filter((s) => /key/i.test(s)).slice(0, 40).map((s) => s.slice(0, 200)),
  };
}
