"use strict";
const { describe, it } = require("node:test");
const assert = require("node:assert/strict");
const { hostPage, tick, click } = require("./helpers");

const plain = (value) => JSON.parse(JSON.stringify(value));
const commands = (page) => page.host.calls.map((c) => c.cmd);

describe("page-visible names", () => {
  it("defines each name with the right attributes", () => {
    const { window: w } = hostPage();
    const READ_ONLY = [
      "isKestrel", "ipc", "__KESTREL_INTERNALS__", "__KESTREL_EVENT_PLUGIN_INTERNALS__",
      "__internal_unstable_listeners_function_id__", "__internal_unstable_listeners_object_id__",
    ];
    for (const name of READ_ONLY) {
      const d = Object.getOwnPropertyDescriptor(w, name);
      assert.ok(d, name);
      assert.deepEqual([d.writable, d.enumerable, d.configurable], [false, false, false], name);
    }
    assert.equal(w.isKestrel, true);
    assert.ok(Object.isFrozen(w.ipc) && Object.isFrozen(w.ipc.postMessage));
    assert.equal(Object.getOwnPropertyDescriptor(w, "__KESTREL__").writable, true);
    assert.equal(Object.getOwnPropertyDescriptor(w, "print").writable, true);

    const shell = Object.getOwnPropertyDescriptor(w.__KESTREL__, "shell");
    assert.equal(shell.writable, false);
    assert.throws(() => w.eval('"use strict"; window.__KESTREL__.shell = 1'), w.TypeError);
    assert.deepEqual(Object.keys(w.__KESTREL__.shell).sort(), ["Child", "Command", "EventEmitter", "open"]);
    assert.deepEqual(Object.keys(w.__KESTREL__).sort(), [
      "app", "core", "dpi", "event", "image", "menu", "mocks", "path", "shell", "tray",
      "webview", "webviewWindow", "window",
    ]);
  });

  it("fills the internal host object", () => {
    const { window: w } = hostPage({ scriptOptions: { windowLabel: "splash", webviewLabel: "splash" } });
    const internals = w.__KESTREL_INTERNALS__;
    assert.equal(internals.__KESTREL_PATTERN__.pattern, "brownfield");
    assert.ok(Object.isFrozen(internals.__KESTREL_PATTERN__));
    assert.ok(Object.isFrozen(internals.ipc));
    assert.deepEqual(plain(internals.plugins.path), { sep: "/", delimiter: ":" });
    assert.equal(internals.metadata.currentWindow.label, "splash");
    assert.equal(internals.metadata.currentWebview.label, "splash");
    assert.equal(internals.convertFileSrc("a b/c?.png"), "asset://localhost/a%20b%2Fc%3F.png");
    assert.equal(internals.convertFileSrc("plugin:shell|open", "ipc"), "ipc://localhost/plugin%3Ashell%7Copen");
    assert.equal(w.__KESTREL__.core.SERIALIZE_TO_IPC_FN, "__KESTREL_TO_IPC_KEY__");
    assert.equal(w.__KESTREL__.core.isKestrel(), true);
    assert.equal(w.__KESTREL__.path.sep(), "/");
  });

  it("forwards window.ipc.postMessage to the captured message handler", () => {
    const page = hostPage();
    const original = page.host.handler;
    page.window.webkit.messageHandlers = { ipc: { postMessage() { throw new Error("patched"); } } };
    original.postMessage = () => { throw new Error("patched"); };
    page.window.ipc.postMessage(JSON.stringify({ cmd: "x", __KESTREL_INVOKE_KEY__: "wrong" }));
    assert.equal(page.host.calls.length, 1);
    assert.equal(page.host.calls[0].cmd, "x");
  });
});

describe("callbacks and invoke", () => {
  it("draws callback ids from crypto.getRandomValues", () => {
    const page = hostPage();
    const internals = page.window.__KESTREL_INTERNALS__;
    const id = internals.transformCallback(() => {});
    assert.ok(Number.isInteger(id) && id >= 0 && id < 2 ** 32);
    assert.ok(internals.callbacks.has(id));
    internals.unregisterCallback(id);
    assert.equal(internals.callbacks.has(id), false);
  });

  it("keeps callback ids distinct across many draws from its random pool", () => {
    const page = hostPage();
    const internals = page.window.__KESTREL_INTERNALS__;
    const ids = new Set();
    for (let i = 0; i < 1000; i++) ids.add(internals.transformCallback(() => {}));
    assert.equal(ids.size, 1000);
    for (const id of ids) assert.ok(Number.isInteger(id) && id >= 0 && id < 2 ** 32);
  });

  it("settles once and removes both callbacks", async () => {
    const page = hostPage({ failFetch: true, handle: () => new Promise(() => {}) });
    const internals = page.window.__KESTREL_INTERNALS__;
    const before = internals.callbacks.size;
    const result = internals.invoke("plugin:app|name");
    await tick();
    const { callback, error } = page.host.calls[0].envelope;
    internals.runCallback(callback, "first");
    internals.runCallback(error, "second");
    internals.runCallback(callback, "third");
    assert.equal(await result, "first");
    assert.equal(internals.callbacks.size, before);
    assert.equal(page.warnings.length, 3); // fail-over notice, then the two stale ids
    assert.ok(String(page.warnings[1][0]).includes(String(error)));
    assert.ok(String(page.warnings[2][0]).includes(String(callback)));
  });

  it("warns about an unknown callback id", () => {
    const page = hostPage();
    page.window.__KESTREL_INTERNALS__.runCallback(123456, null);
    assert.equal(page.warnings.length, 1);
    assert.match(String(page.warnings[0][0]), /123456/);
  });

  it("queues calls while ipc is missing and sends them in order once it appears", async () => {
    const page = hostPage();
    const internals = page.window.__KESTREL_INTERNALS__;
    const ipc = internals.ipc;
    delete internals.ipc;
    internals.invoke("plugin:a|one");
    internals.invoke("plugin:a|two");
    await tick(70);
    assert.deepEqual(commands(page), []);
    internals.ipc = ipc;
    internals.invoke("plugin:a|three");
    await tick(70);
    assert.deepEqual(commands(page), ["plugin:a|one", "plugin:a|two", "plugin:a|three"]);
  });
});

describe("host events", () => {
  function eventHost() {
    let nextId = 7;
    const page = hostPage({
      handle: (cmd, args) => {
        if (cmd !== "plugin:event|listen") return null;
        const eventId = nextId++;
        // The host enters the listener into the page registry.
        const registry = page.window.__internal_unstable_listeners_object_id__;
        (registry[args.event] ||= {})[eventId] = { target: args.target, handlerId: args.handler };
        return eventId;
      },
    });
    return page;
  }

  it("listen registers, delivers with id, and unlistens on both sides", async () => {
    const page = eventHost();
    const w = page.window;
    const seen = [];
    const off = await w.__KESTREL__.event.listen("score", (e) => seen.push(plain(e)));
    assert.deepEqual(plain(page.host.calls[0].payload), {
      event: "score", target: { kind: "Any" }, handler: page.host.calls[0].payload.handler,
    });
    w.__internal_unstable_listeners_function_id__({ event: "score", payload: 5 }, [7]);
    assert.deepEqual(seen, [{ event: "score", payload: 5, id: 7 }]);
    await off();
    assert.deepEqual(page.host.calls[1].cmd, "plugin:event|unlisten");
    assert.deepEqual(page.host.calls[1].payload, { event: "score", eventId: 7 });
    assert.deepEqual(plain(w.__internal_unstable_listeners_object_id__.score), {});
    assert.equal(w.__KESTREL_INTERNALS__.callbacks.has(page.host.calls[0].payload.handler), false);
  });

  it("once unregisters after the first delivery; targets by label", async () => {
    const page = eventHost();
    const w = page.window;
    let count = 0;
    await w.__KESTREL__.event.once("ping", () => count++, { target: "splash" });
    assert.deepEqual(page.host.calls[0].payload.target, { kind: "AnyLabel", label: "splash" });
    w.__internal_unstable_listeners_function_id__({ event: "ping" }, [7]);
    w.__internal_unstable_listeners_function_id__({ event: "ping" }, [7]);
    await tick();
    assert.equal(count, 1);
    assert.equal(page.host.calls[1].cmd, "plugin:event|unlisten");
  });

  it("emit and emitTo", async () => {
    const page = eventHost();
    const ev = page.window.__KESTREL__.event;
    await ev.emit("a", { x: 1 });
    await ev.emitTo("main", "b", 2);
    assert.deepEqual(page.host.calls.map((c) => [c.cmd, c.payload]), [
      ["plugin:event|emit", { event: "a", payload: { x: 1 } }],
      ["plugin:event|emit_to", { target: { kind: "AnyLabel", label: "main" }, event: "b", payload: 2 }],
    ]);
  });
});

describe("global API wrappers", () => {
  // [call, command, arguments the host receives]
  const CASES = [
    ["__KESTREL__.window.getCurrentWindow().show()", "plugin:window|show", { label: "main" }],
    ["__KESTREL__.window.getCurrentWindow().setFocus()", "plugin:window|set_focus", { label: "main" }],
    ["__KESTREL__.window.getCurrentWindow().setTitle('t')", "plugin:window|set_title", { label: "main", value: "t" }],
    ["__KESTREL__.window.getCurrentWindow().isMaximized()", "plugin:window|is_maximized", { label: "main" }],
    ["__KESTREL__.app.getVersion()", "plugin:app|version", {}],
    ["__KESTREL__.app.getName()", "plugin:app|name", {}],
    ["__KESTREL__.path.join('a', 'b')", "plugin:path|join", { paths: ["a", "b"] }],
    ["__KESTREL__.path.appDataDir()", "plugin:path|resolve_directory", { directory: 14 }],
    ["__KESTREL__.webview.getCurrentWebview().size()", "plugin:webview|webview_size", { label: "main" }],
    ["__KESTREL__.core.invoke('plugin:menu|items', { rid: 1 })", "plugin:menu|items", { rid: 1 }],
    ["new __KESTREL__.core.Resource(4).close()", "plugin:resources|close", { rid: 4 }],
    ["__KESTREL__.tray.TrayIcon.removeById('t')", "plugin:tray|remove_by_id", { id: "t" }],
    ["__KESTREL__.image.Image.fromPath('/i.png')", "plugin:image|from_path", { path: "/i.png" }],
    ["print()", "plugin:webview|print", { label: "main" }],
  ];
  for (const [expression, cmd, args] of CASES) {
    it(`${expression} → ${cmd}`, async () => {
      const page = hostPage({ handle: () => ({ x: 1, y: 2, width: 3, height: 4 }) });
      await page.window.eval(expression);
      assert.equal(page.host.calls[0].cmd, cmd);
      assert.deepEqual(page.host.calls[0].payload, args);
    });
  }

  it("window.print rejects with the host's refusal", async () => {
    const page = hostPage({ handle: (cmd) => { throw `Command ${cmd} not allowed by ACL`; } });
    await assert.rejects(page.window.print(), (e) => e === "Command plugin:webview|print not allowed by ACL");
  });

  it("mocks replace and restore the internal functions", async () => {
    const page = hostPage();
    const api = page.window.__KESTREL__;
    api.mocks.mockIPC((cmd) => `mocked ${cmd}`);
    assert.equal(await api.app.getName(), "mocked plugin:app|name");
    api.mocks.clearMocks();
    await api.app.getName();
    assert.deepEqual(commands(page), ["plugin:app|name"]);
  });
});

describe("shell link-routing script", () => {
  const SITE = "kestrel://localhost/splash.html";
  // [anchor markup, opened path or null]
  const CASES = [
    ['<a id="a" target="_blank" href="https://example.org/x">x</a>', "https://example.org/x"],
    ['<a id="a" target="_blank" href="mailto:me@example.org">x</a>', "mailto:me@example.org"],
    ['<a id="a" target="_blank" href="tel:123">x</a>', "tel:123"],
    ['<a id="a" href="https://example.org/x">x</a>', null],
    ['<a id="a" target="_self" href="https://example.org/x">x</a>', null],
    ['<a id="a" target="_blank" href="javascript:void(0)">x</a>', null],
    ['<a id="a" target="_blank">x</a>', null],
  ];
  for (const [markup, expected] of CASES) {
    it(`${markup} → ${expected || "left alone"}`, async () => {
      const page = hostPage({ url: SITE, html: `<body>${markup.replace(">x<", "><b id='in'>x</b><")}</body>` });
      await tick();
      const event = click(page.window, page.document.getElementById("in"));
      await tick();
      assert.deepEqual(page.host.calls.map((c) => c.payload), expected ? [{ path: expected }] : []);
      assert.equal(event.defaultPrevented, expected !== null);
    });
  }

  it("skips a click whose default action was already cancelled", async () => {
    const page = hostPage({ url: SITE, html: '<body><a id="a" target="_blank" href="https://example.org/">x</a></body>' });
    await tick();
    page.document.getElementById("a").addEventListener("click", (e) => e.preventDefault());
    click(page.window, page.document.getElementById("a"));
    await tick();
    assert.deepEqual(page.host.calls, []);
  });

  it("with the page bridge, an external _blank link opens exactly once", async () => {
    const page = hostPage({
      url: "https://playnook.example/arcade",
      html: '<body><a id="a" target="_blank" href="https://example.org/">x</a></body>',
      bridge: true,
    });
    await tick();
    click(page.window, page.document.getElementById("a"));
    await tick(20);
    assert.deepEqual(page.host.calls.map((c) => [c.cmd, c.payload]), [
      ["plugin:shell|open", { path: "https://example.org/" }],
    ]);
  });

  it("installs on DOMContentLoaded when the document is still loading", async () => {
    const page = hostPage({ url: SITE, html: '<body><a id="a" target="_blank" href="https://example.org/">x</a></body>' });
    assert.equal(page.document.readyState, "loading");
    await tick();
    click(page.window, page.document.getElementById("a"));
    await tick();
    assert.equal(page.host.calls.length, 1);
  });
});

describe("drag regions", () => {
  const html = `<body>
    <div id="self" data-kestrel-drag-region><span id="self-child">x</span></div>
    <div id="true" data-kestrel-drag-region="true"></div>
    <div id="deep" data-kestrel-drag-region="deep">
      <span id="deep-child">x</span><button id="deep-button">b</button>
      <button id="deep-button-marked" data-kestrel-drag-region>b</button>
      <div id="deep-role" role="button">r</div><div id="deep-tab" tabindex="0">t</div>
      <div id="deep-tab-neg" tabindex="-1">t</div><div id="deep-edit" contenteditable>e</div>
      <div id="deep-off" data-kestrel-drag-region="false"><span id="deep-off-child">x</span></div>
    </div>
    <div id="none">x</div></body>`;
  // [element id, mouse button, click count, expected command or null]
  const CASES = [
    ["self", 0, 1, "plugin:window|start_dragging"],
    ["self", 0, 2, "plugin:window|internal_toggle_maximize"],
    ["self", 2, 1, null],
    ["self-child", 0, 1, null],
    ["true", 0, 1, "plugin:window|start_dragging"],
    ["deep-child", 0, 1, "plugin:window|start_dragging"],
    ["deep-button", 0, 1, null],
    ["deep-button-marked", 0, 1, "plugin:window|start_dragging"],
    ["deep-role", 0, 1, null],
    ["deep-tab", 0, 1, null],
    ["deep-tab-neg", 0, 1, "plugin:window|start_dragging"],
    ["deep-edit", 0, 1, null],
    ["deep-off", 0, 1, null],
    ["deep-off-child", 0, 1, null],
    ["none", 0, 1, null],
  ];
  for (const [id, button, detail, expected] of CASES) {
    it(`${id}, button ${button}, count ${detail} → ${expected || "nothing"}`, async () => {
      const page = hostPage({ html });
      const event = new page.window.MouseEvent("mousedown", { bubbles: true, button, detail });
      page.document.getElementById(id).dispatchEvent(event);
      await tick();
      assert.deepEqual(commands(page), expected ? [expected] : []);
      if (expected) assert.deepEqual(page.host.calls[0].payload, { label: "main" });
    });
  }
});

describe("page bridge after the host scripts", () => {
  it("reports the host's refusal as a bridge warning", async () => {
    const page = hostPage({
      url: "https://playnook.example/arcade",
      html: '<body><a id="a" href="https://example.org/">x</a></body>',
      handle: (cmd) => { throw `Command ${cmd} not allowed by ACL`; },
      bridge: true,
    });
    await tick();
    click(page.window, page.document.getElementById("a"));
    await tick(20);
    assert.deepEqual(page.warnings, [
      ["[playnook-bridge] openExternal failed:", "Command plugin:shell|open not allowed by ACL"],
    ]);
  });
});
