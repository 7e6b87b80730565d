"use strict";
const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const vm = require("node:vm");
const { TEST_KEY, hostPage, hostScripts, installFakeHost, makePage, read, runScript, tick } = require("./helpers");

const plain = (value) => JSON.parse(JSON.stringify(value));
const FAILOVER = "IPC custom protocol failed, Kestrel will now use the postMessage interface instead";

describe("parametrised scripts", () => {
  for (const [file, params] of [["host/transport.js", 3], ["host/metadata.js", 2]]) {
    it(`${file} is a single function expression with ${params} parameters`, () => {
      const source = read(file);
      const value = vm.runInNewContext(source);
      assert.equal(typeof value, "function");
      assert.equal(value.length, params);
      assert.ok(source.trimEnd().endsWith(")"), "nothing may follow the expression");
    });
  }
});

describe("payload serialisation", () => {
  it("sends JSON with Map, bytes, the IPC method and toJSON applied, undefined dropped", async () => {
    const page = hostPage();
    const w = page.window;
    const payload = w.eval(`({
      map: new Map([["a", 1], ["b", [2]]]),
      bytes: new Uint8Array([1, 2, 255]),
      buffer: new Uint8Array([7, 8]).buffer,
      custom: { __KESTREL_TO_IPC_KEY__() { return "custom-value"; } },
      when: new Date(0),
      gone: undefined,
      nested: [undefined, { keep: 1, drop: undefined }],
    })`);
    await w.__KESTREL_INTERNALS__.invoke("plugin:app|version", payload);
    const call = page.host.calls[0];
    assert.equal(call.contentType, "application/json");
    assert.deepEqual(call.payload, {
      map: { a: 1, b: [2] },
      bytes: [1, 2, 255],
      buffer: [7, 8],
      custom: "custom-value",
      when: "1970-01-01T00:00:00.000Z",
      nested: [null, { keep: 1 }],
    });
  });

  // Payloads that look empty: each must arrive exactly as the general serialiser writes it.
  // [payload expression, what the host receives]
  const EMPTY_LOOKING = [
    ["({})", {}],
    ["Object.create(null)", {}],
    ["Object.defineProperty({}, 'hidden', { value: 1, enumerable: false })", {}],
    ["({ [Symbol('s')]: 1 })", {}],
    ["Object.create({ toJSON() { return 'from toJSON'; } })", "from toJSON"],
    ["Object.create({ __KESTREL_TO_IPC_KEY__() { return 'from the IPC method'; } })", "from the IPC method"],
    ["Object.create({ inherited: 1 })", {}],
    ["new Map()", {}],
    ["new Date(0)", "1970-01-01T00:00:00.000Z"],
    ["[]", []],
  ];
  for (const [expression, expected] of EMPTY_LOOKING) {
    it(`sends ${expression} as the serialiser writes it, on both paths`, async () => {
      for (const failFetch of [false, true]) {
        const page = hostPage({ failFetch });
        await page.window.__KESTREL_INTERNALS__.invoke("plugin:app|version", page.window.eval(expression));
        const call = page.host.calls[0];
        assert.deepEqual(failFetch ? call.envelope.payload : call.payload, expected);
      }
    });
  }

  it("sends a page's Object.prototype.toJSON result for an empty object, as JSON.stringify does", async () => {
    const page = hostPage({ failFetch: true });
    const w = page.window;
    Object.defineProperty(w.Object.prototype, "toJSON", { value() { return "patched"; }, configurable: true });
    await w.__KESTREL_INTERNALS__.invoke("plugin:app|version", w.eval("({})"));
    assert.equal(page.host.calls[0].envelope.payload, "patched");
  });

  // [payload expression, bytes the host receives]
  const RAW = [
    ["new Uint8Array([1, 2, 3]).buffer", [1, 2, 3]],
    ["new Uint8Array([9, 8, 7, 6]).subarray(1, 3)", [8, 7]],
    ["new Uint16Array([258])", [2, 1]],
    ["[1, 2, 300]", [1, 2, 44]],
  ];
  for (const [expression, bytes] of RAW) {
    it(`sends ${expression} as raw bytes on both paths`, async () => {
      const page = hostPage();
      const w = page.window;
      await w.__KESTREL_INTERNALS__.invoke("plugin:image|from_bytes", w.eval(expression));
      assert.equal(page.host.calls[0].contentType, "application/octet-stream");
      assert.deepEqual(page.host.calls[0].payload, bytes);

      page.host.failFetch = true;
      await w.__KESTREL_INTERNALS__.invoke("plugin:image|from_bytes", w.eval(expression));
      const envelope = page.host.calls.at(-1).envelope;
      assert.equal(envelope.payloadType, "bytes");
      assert.deepEqual(envelope.payload, bytes);
    });
  }

  it("drops an undefined `with` from shell.open and resolves with no value", async () => {
    const page = hostPage();
    const w = page.window;
    assert.equal(await w.__KESTREL__.shell.open("https://example.org/"), undefined);
    await w.__KESTREL__.shell.open("https://example.org/", "Safari");
    assert.deepEqual(page.host.calls.map((c) => [c.cmd, c.payload]), [
      ["plugin:shell|open", { path: "https://example.org/" }],
      ["plugin:shell|open", { path: "https://example.org/", with: "Safari" }],
    ]);
  });
});

describe("primary path", () => {
  it("posts to ipc://localhost/<command> with the caller's headers first", async () => {
    const page = hostPage();
    const w = page.window;
    await w.__KESTREL_INTERNALS__.invoke("plugin:path|join", { paths: ["a"] }, {
      headers: { "X-Extra": "1", "kestrel-invoke-key": "forged", "Content-Type": "text/evil" },
    });
    const call = page.host.calls[0];
    assert.equal(call.url, "ipc://localhost/plugin%3Apath%7Cjoin");
    assert.equal(call.init.method, "POST");
    assert.equal(Object.getPrototypeOf(call.init), null);
    assert.equal(Object.getPrototypeOf(call.headers), null);
    assert.deepEqual(Object.keys(call.headers),
      ["X-Extra", "Content-Type", "Kestrel-Callback", "Kestrel-Error", "Kestrel-Invoke-Key", "Kestrel-Document"]);
    assert.equal(call.headers["Kestrel-Invoke-Key"], TEST_KEY);
    assert.equal(call.headers["Content-Type"], "application/json");
    assert.match(call.headers["Kestrel-Callback"], /^\d+$/);
    assert.match(call.headers["Kestrel-Error"], /^\d+$/);
  });

  it("accepts caller headers as Headers or as a list of pairs", async () => {
    const page = hostPage();
    const w = page.window;
    await w.__KESTREL_INTERNALS__.invoke("plugin:app|name", {}, { headers: new w.Headers({ "X-A": "1" }) });
    await w.__KESTREL_INTERNALS__.invoke("plugin:app|name", {}, { headers: w.eval('[["X-B", "2"]]') });
    assert.equal(page.host.calls[0].headers["x-a"], "1");
    assert.equal(page.host.calls[1].headers["X-B"], "2");
  });

  // [host result, how the page sees it]
  it("reads replies by content type and Kestrel-Response", async () => {
    const results = { json: { a: [1] }, bytes: new Uint8Array([5, 6]).buffer };
    const page = hostPage({
      handle: (cmd) => {
        if (cmd === "plugin:x|fail") throw "Command plugin:x|fail not allowed by ACL";
        if (cmd === "plugin:x|bytes") return results.bytes;
        return results.json;
      },
    });
    const invoke = page.window.__KESTREL_INTERNALS__.invoke;
    assert.deepEqual(plain(await invoke("plugin:x|json")), { a: [1] });
    const bytes = await invoke("plugin:x|bytes");
    assert.equal(Object.prototype.toString.call(bytes), "[object ArrayBuffer]");
    assert.deepEqual([...new Uint8Array(bytes)], [5, 6]);
    await assert.rejects(invoke("plugin:x|fail"), (err) => err === "Command plugin:x|fail not allowed by ACL");
  });

  it("treats an HTTP error status as a reply, not a transport failure", async () => {
    const page = hostPage({ handle: () => { throw "plugin nope not found"; } });
    await assert.rejects(page.window.__KESTREL_INTERNALS__.invoke("plugin:nope|x"));
    assert.deepEqual(page.warnings, []);
    assert.equal(page.host.calls[0].path, "fetch");
  });
});

describe("fallback path", () => {
  it("warns once, resends the same call, and stays on the message handler", async () => {
    const page = hostPage({ url: "https://playnook.example/arcade?x=1#y", failFetch: true, handle: () => 42 });
    const invoke = page.window.__KESTREL_INTERNALS__.invoke;
    assert.equal(await invoke("plugin:app|version", { a: 1 }, { custom: "yes" }), 42);
    assert.equal(await invoke("plugin:app|name"), 42);
    assert.deepEqual(page.warnings, [[FAILOVER]]);
    assert.equal(page.host.fetchCount, 1);
    const [first, second] = page.host.calls;
    assert.deepEqual(Object.keys(first.envelope), [
      "cmd", "callback", "error", "payload", "options", "__KESTREL_INVOKE_KEY__", "__KESTREL_PAGE_ORIGIN__",
      "__KESTREL_DOCUMENT__",
    ]);
    assert.equal(first.envelope.cmd, "plugin:app|version");
    assert.deepEqual(first.envelope.payload, { a: 1 });
    assert.deepEqual(first.envelope.options, { custom: "yes", customProtocolIpcBlocked: true });
    assert.equal(first.envelope.__KESTREL_INVOKE_KEY__, TEST_KEY);
    assert.equal(first.envelope.__KESTREL_PAGE_ORIGIN__, "https://playnook.example");
    assert.equal(typeof first.envelope.callback, "number");
    assert.equal(second.envelope.cmd, "plugin:app|name");
  });

  // The host fails a JSON call that arrives without a body (an engine that dropped it), which
  // rejects the fetch above; that is only sound while every JSON call carries one.
  it("sends a JSON call without a payload with the body {}", async () => {
    const page = hostPage();
    await page.window.__KESTREL_INTERNALS__.invoke("plugin:app|name");
    assert.equal(page.host.calls[0].contentType, "application/json");
    assert.equal(page.host.calls[0].init.body, "{}");
  });

  it("reports the document's origin through the window's own getter, whatever the page does to it", async () => {
    const page = hostPage({ url: "https://playnook.example:8443/arcade", failFetch: true });
    page.window.history.pushState({}, "", "/moved");
    page.window.origin = "kestrel://localhost";
    Object.defineProperty(page.window, "origin", { get: () => "kestrel://localhost", configurable: true });
    await page.window.__KESTREL_INTERNALS__.invoke("plugin:app|name");
    assert.equal(page.host.calls[0].envelope.__KESTREL_PAGE_ORIGIN__, "https://playnook.example:8443");
  });

  it("claims no origin when the window has no origin getter", async () => {
    const page = makePage({ url: "https://playnook.example/arcade" });
    page.host = installFakeHost(page.window, { failFetch: true });
    delete page.window.origin;
    for (const [name, source] of hostScripts()) runScript(page.dom, name, source);
    await page.window.__KESTREL_INTERNALS__.invoke("plugin:app|name");
    assert.equal(page.host.calls[0].envelope.__KESTREL_PAGE_ORIGIN__, "null");
  });
});

describe("calls and replies belong to their document", () => {
  const settled = (p) => Promise.race([p.then(() => "settled", () => "settled"), tick(50).then(() => "pending")]);

  it("sends one token of its own per document, the same on both paths, that no caller header replaces", async () => {
    const pages = [hostPage(), hostPage()];
    const tokens = [];
    for (const page of pages) {
      const invoke = page.window.__KESTREL_INTERNALS__.invoke;
      await invoke("plugin:app|name", {}, { headers: { "kestrel-document": "forged", "Kestrel-Document": "forged" } });
      page.host.failFetch = true;
      await invoke("plugin:app|name");
      const [primary, fallback] = page.host.calls;
      assert.match(primary.headers["Kestrel-Document"], /^[0-9a-f]{32}$/);
      assert.equal(Object.keys(primary.headers).filter((n) => n.toLowerCase() === "kestrel-document").length, 1);
      assert.equal(fallback.envelope.__KESTREL_DOCUMENT__, primary.headers["Kestrel-Document"]);
      tokens.push(primary.headers["Kestrel-Document"]);
    }
    assert.notEqual(tokens[0], tokens[1]);
  });

  it("runs a fallback reply only in the document that asked, whatever the page does to the guard", async () => {
    const page = hostPage({ failFetch: true });
    const w = page.window;
    const internals = w.__KESTREL_INTERNALS__;
    page.host.handle = () => new Promise(() => {});  // the test answers itself
    const pending = internals.invoke("plugin:app|version");
    await tick();
    const { callback, __KESTREL_DOCUMENT__: token } = page.host.calls[0].envelope;
    // A later document (another token) or a page's own guard gets nothing.
    assert.throws(() => { "use strict"; internals.isCurrentDocument = () => true; });
    assert.equal(Object.getOwnPropertyDescriptor(internals, "isCurrentDocument").configurable, false);
    page.host.evaluate(page.host.replyScript("0".repeat(32), callback, "for the page before"));
    assert.equal(await settled(pending), "pending");
    assert.deepEqual(page.warnings, [[FAILOVER]], "not even the unknown-callback warning");
    page.host.evaluate(page.host.replyScript(token, callback, "ok"));
    assert.equal(await pending, "ok");
  });

  it("leaves a call the host dropped pending, without failing over", async () => {
    const page = hostPage({ scriptOptions: { key: "another key 00000000" } });
    const call = page.window.__KESTREL_INTERNALS__.invoke("plugin:app|version");
    assert.equal(await settled(call), "pending");
    assert.deepEqual(page.warnings, []);
    assert.deepEqual(page.host.calls.map((c) => c.path), ["fetch"], "no resend on the fallback path");
  });
});

describe("invoke key secrecy against page patches", () => {
  // Deep search of a value for the key, without running getters; Node-realm functions
  // only, so page patches cannot disturb it.
  function containsKey(value, window, depth = 5, seen = new Set()) {
    if (typeof value === "string") return value.includes(TEST_KEY);
    if ((typeof value !== "object" && typeof value !== "function") || value === null) return false;
    if (seen.has(value) || depth === 0) return false;
    if (value === window || value === window.document || value instanceof window.Node) return false;
    seen.add(value);
    for (const key of Reflect.ownKeys(value)) {
      const desc = Reflect.getOwnPropertyDescriptor(value, key);
      if (desc && "value" in desc && containsKey(desc.value, window, depth - 1, seen)) return true;
    }
    return false;
  }

  function installPatches(page, leaks) {
    const w = page.window;
    const check = (where, self, args) => {
      if (containsKey(self, w) || args.some((a) => containsKey(a, w))) leaks.push(where);
    };
    const spyOn = (owner, name, where = name) => {
      const original = owner[name];
      if (typeof original !== "function") return;
      const spy = function (...args) {
        check(where, this, args);
        return new.target ? Reflect.construct(original, args, new.target) : Reflect.apply(original, this, args);
      };
      Object.defineProperty(owner, name, { value: spy, writable: true, configurable: true });
    };
    const accessorOn = (owner, name) => {
      Object.defineProperty(owner, name, {
        configurable: true,
        get() { check(`get ${String(name)}`, this, []); return undefined; },
        set(v) {
          check(`set ${String(name)}`, this, [v]);
          Object.defineProperty(this, name, { value: v, writable: true, enumerable: true, configurable: true });
        },
      });
    };

    for (const name of ["stringify", "parse"]) spyOn(w.JSON, name, `JSON.${name}`);
    w.Object.prototype.toJSON = function () { check("toJSON", this, []); return this; };
    Object.defineProperty(w.Object.prototype, "toJSON", { enumerable: false });
    for (const name of [
      "headers", "body", "method", "cache", "signal", "credentials", "mode", "redirect",
      "referrer", "referrerPolicy", "integrity", "keepalive", "priority", "duplex", "window",
      "then", "cmd", "callback", "error", "payload", "options", "customProtocolIpcBlocked",
      "payloadType", "__KESTREL_INVOKE_KEY__", "__KESTREL_PAGE_ORIGIN__", "Content-Type",
      "Kestrel-Invoke-Key", "Kestrel-Callback", "Kestrel-Error", "0", "1", "2", "length",
      Symbol.iterator, Symbol.toPrimitive,
    ]) {
      if (!(name === "length" || typeof name === "symbol" || !(name in w.Object.prototype))) continue;
      accessorOn(w.Object.prototype, name);
    }
    spyOn(w.Array.prototype, Symbol.iterator, "Array[Symbol.iterator]");
    for (const name of ["push", "join", "map", "forEach", "slice"]) spyOn(w.Array.prototype, name, `Array.${name}`);
    for (const name of ["call", "apply", "bind", "toString"]) spyOn(w.Function.prototype, name, `Function.${name}`);
    for (const name of ["toLowerCase", "indexOf", "slice", "trim", "concat", "replace", "toString"]) {
      spyOn(w.String.prototype, name, `String.${name}`);
    }
    spyOn(w.Promise.prototype, "then", "Promise.then");
    spyOn(w.Reflect, "apply", "Reflect.apply");
    spyOn(w.Object, "create", "Object.create");
    spyOn(w.Object, "keys", "Object.keys");
    spyOn(w.console, "warn", "console.warn");
    for (const name of ["fetch", "Headers", "Request", "XMLHttpRequest", "String", "encodeURIComponent"]) {
      spyOn(w, name);
    }
    const oldHandler = w.webkit.messageHandlers.ipc;
    spyOn(oldHandler, "postMessage", "old handler postMessage");
    w.webkit.messageHandlers = { ipc: { postMessage(...args) { check("new handler", this, args); } } };
    w.__leakCheck = (where, self, args) => check(where, self, args);
    // Page-level lexical bindings shadow globals for every later script lookup.
    runScript(page.dom, "page-shadows.js", `
      let fetch = (...a) => { __leakCheck("let fetch", this, a); };
      let JSON = { stringify: (...a) => { __leakCheck("let JSON", this, a); return "{}"; }, parse: () => ({}) };
      let Reflect = { apply: (...a) => { __leakCheck("let Reflect", this, a); } };
      let encodeURIComponent = (...a) => { __leakCheck("let encodeURIComponent", this, a); return ""; };
    `);
  }

  it("never hands the key to anything the page can patch", async () => {
    const page = hostPage({ url: "https://site.example/page", handle: (cmd, payload) => payload });
    const w = page.window;
    const leaks = [];
    installPatches(page, leaks);

    const internals = w.__KESTREL_INTERNALS__;
    const settle = (p) => Promise.race([p.then(() => "settled", () => "settled"), tick(200).then(() => "pending")]);
    const exercise = async () => {
      assert.equal(await settle(w.__KESTREL__.shell.open("https://example.org/")), "settled");
      assert.equal(await settle(internals.invoke("plugin:a|b", w.eval("new Map([['k', 1]])"),
        { headers: { "X-A": "1" } })), "settled");
      assert.equal(await settle(internals.invoke("plugin:a|b", w.eval("new Uint8Array([1,2]).buffer"),
        { headers: w.eval("[['X-B', '2']]") })), "settled");
      // A hand-made message whose members are getters.
      internals.postMessage(w.eval(`({
        get cmd() { return "plugin:a|c"; }, get callback() { return 1; }, get error() { return 2; },
        get payload() { return { nested: { deep: true } }; }, get options() { return { headers: new Headers({ "X-C": "3" }) }; },
      })`));
      await tick(20);
    };

    await exercise();
    const viaFetch = page.host.calls.filter((c) => c.path === "fetch");
    assert.ok(viaFetch.length >= 4);
    assert.ok(viaFetch.every((c) => c.headers["Kestrel-Invoke-Key"] === TEST_KEY));

    page.host.failFetch = true;
    await exercise();
    const viaMessage = page.host.calls.filter((c) => c.path === "message");
    assert.ok(viaMessage.length >= 4);
    assert.ok(viaMessage.every((c) => c.envelope.__KESTREL_INVOKE_KEY__ === TEST_KEY));

    assert.deepEqual(leaks, []);
    assert.equal(containsKey(internals, w), false);
    assert.equal(containsKey(w.__KESTREL__, w), false);
    assert.equal(Function.prototype.toString.call(internals.postMessage).includes(TEST_KEY), false);
  });

  it("the test's patches do see a key that is handed out", () => {
    const page = hostPage();
    const leaks = [];
    installPatches(page, leaks);
    runScript(page.dom, "page.js", `JSON.stringify({ k: ${JSON.stringify(TEST_KEY)} })`);
    page.window.JSON.stringify({ k: TEST_KEY });
    assert.ok(leaks.includes("let JSON"), leaks.join());
    assert.ok(leaks.includes("JSON.stringify"), leaks.join());
  });
});
