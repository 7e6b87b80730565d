// Global host API, `window.__KESTREL__`. Every function is a thin wrapper over the internal
// `invoke`, naming its command "plugin:<namespace>|<command>", so the host's access rules
// apply to each call exactly as they are written.
var __KESTREL_IIFE__ = (function () {
  "use strict";

  const SERIALIZE_TO_IPC_FN = "__KESTREL_TO_IPC_KEY__";
  const internals = () => window.__KESTREL_INTERNALS__;

  // ======================================================================== core

  function invoke(cmd, args = {}, options) {
    return internals().invoke(cmd, args, options);
  }

  function transformCallback(callback, once = false) {
    return internals().transformCallback(callback, once);
  }

  function convertFileSrc(filePath, protocol = "asset") {
    return internals().convertFileSrc(filePath, protocol);
  }

  function isKestrel() {
    return !!globalThis.isKestrel;
  }

  // A stream of messages from the host; travels in payloads as "__CHANNEL__:<id>".
  class Channel {
    constructor(onmessage) {
      this.onmessage = onmessage || (() => {});
      this.id = transformCallback((message) => this.onmessage(message));
    }
    [SERIALIZE_TO_IPC_FN]() {
      return `__CHANNEL__:${this.id}`;
    }
    toJSON() {
      return this[SERIALIZE_TO_IPC_FN]();
    }
  }

  // A host-side object known to the page by its resource id.
  class Resource {
    constructor(rid) {
      this.rid = rid;
    }
    async close() {
      return invoke("plugin:resources|close", { rid: this.rid });
    }
  }

  const core = Object.freeze({
    SERIALIZE_TO_IPC_FN, Channel, Resource, convertFileSrc, invoke, isKestrel, transformCallback,
  });

  // ======================================================================== dpi

  class LogicalSize {
    constructor(width, height) { this.type = "Logical"; this.width = width; this.height = height; }
    toLogical() { return this; }
    toPhysical(scale) { return new PhysicalSize(this.width * scale, this.height * scale); }
    [SERIALIZE_TO_IPC_FN]() { return { width: this.width, height: this.height }; }
    toJSON() { return this[SERIALIZE_TO_IPC_FN](); }
  }

  class PhysicalSize {
    constructor(width, height) { this.type = "Physical"; this.width = width; this.height = height; }
    toPhysical() { return this; }
    toLogical(scale) { return new LogicalSize(this.width / scale, this.height / scale); }
    [SERIALIZE_TO_IPC_FN]() { return { width: this.width, height: this.height }; }
    toJSON() { return this[SERIALIZE_TO_IPC_FN](); }
  }

  class LogicalPosition {
    constructor(x, y) { this.type = "Logical"; this.x = x; this.y = y; }
    toLogical() { return this; }
    toPhysical(scale) { return new PhysicalPosition(this.x * scale, this.y * scale); }
    [SERIALIZE_TO_IPC_FN]() { return { x: this.x, y: this.y }; }
    toJSON() { return this[SERIALIZE_TO_IPC_FN](); }
  }

  class PhysicalPosition {
    constructor(x, y) { this.type = "Physical"; this.x = x; this.y = y; }
    toPhysical() { return this; }
    toLogical(scale) { return new LogicalPosition(this.x / scale, this.y / scale); }
    [SERIALIZE_TO_IPC_FN]() { return { x: this.x, y: this.y }; }
    toJSON() { return this[SERIALIZE_TO_IPC_FN](); }
  }

  // Wraps either kind so the host receives { Logical: {...} } or { Physical: {...} }.
  class Size {
    constructor(size) { this.size = size; }
    toLogical(scale) { return this.size instanceof LogicalSize ? this.size : this.size.toLogical(scale); }
    toPhysical(scale) { return this.size instanceof PhysicalSize ? this.size : this.size.toPhysical(scale); }
    [SERIALIZE_TO_IPC_FN]() { return { [this.size.type]: this.size[SERIALIZE_TO_IPC_FN]() }; }
    toJSON() { return this[SERIALIZE_TO_IPC_FN](); }
  }

  class Position {
    constructor(position) { this.position = position; }
    toLogical(scale) { return this.position instanceof LogicalPosition ? this.position : this.position.toLogical(scale); }
    toPhysical(scale) { return this.position instanceof PhysicalPosition ? this.position : this.position.toPhysical(scale); }
    [SERIALIZE_TO_IPC_FN]() { return { [this.position.type]: this.position[SERIALIZE_TO_IPC_FN]() }; }
    toJSON() { return this[SERIALIZE_TO_IPC_FN](); }
  }

  const asSize = (value) => (value instanceof Size || value == null ? value : new Size(value));
  const asPosition = (value) => (value instanceof Position || value == null ? value : new Position(value));

  const dpi = Object.freeze({ LogicalPosition, LogicalSize, PhysicalPosition, PhysicalSize, Position, Size });

  // ======================================================================== event

  const KestrelEvent = Object.freeze({
    WINDOW_RESIZED: "kestrel://resize",
    WINDOW_MOVED: "kestrel://move",
    WINDOW_CLOSE_REQUESTED: "kestrel://close-requested",
    WINDOW_DESTROYED: "kestrel://destroyed",
    WINDOW_FOCUS: "kestrel://focus",
    WINDOW_BLUR: "kestrel://blur",
    WINDOW_SCALE_FACTOR_CHANGED: "kestrel://scale-change",
    WINDOW_THEME_CHANGED: "kestrel://theme-changed",
    WINDOW_CREATED: "kestrel://window-created",
    WEBVIEW_CREATED: "kestrel://webview-created",
    DRAG_ENTER: "kestrel://drag-enter",
    DRAG_OVER: "kestrel://drag-over",
    DRAG_DROP: "kestrel://drag-drop",
    DRAG_LEAVE: "kestrel://drag-leave",
    SUSPENDED: "kestrel://suspended",
    RESUMED: "kestrel://resumed",
    CREATED: "kestrel://created",
    ERROR: "kestrel://error",
  });

  function eventTarget(target) {
    if (target === undefined || target === null) return { kind: "Any" };
    if (typeof target === "string") return { kind: "AnyLabel", label: target };
    return target;
  }

  async function unlisten(event, eventId) {
    window.__KESTREL_EVENT_PLUGIN_INTERNALS__.unregisterListener(event, eventId);
    await invoke("plugin:event|unlisten", { event, eventId });
  }

  async function listen(event, handler, options = {}) {
    const handlerId = transformCallback(handler);
    let eventId;
    try {
      eventId = await invoke("plugin:event|listen", {
        event, target: eventTarget(options.target), handler: handlerId,
      });
    } catch (err) {
      internals().unregisterCallback(handlerId);
      throw err;
    }
    return () => unlisten(event, eventId);
  }

  async function once(event, handler, options = {}) {
    return listen(event, (delivered) => {
      unlisten(event, delivered.id).catch(() => {});
      handler(delivered);
    }, options);
  }

  async function emit(event, payload) {
    await invoke("plugin:event|emit", { event, payload });
  }

  async function emitTo(target, event, payload) {
    await invoke("plugin:event|emit_to", { target: eventTarget(target), event, payload });
  }

  const event = Object.freeze({ KestrelEvent, emit, emitTo, listen, once });

  // ======================================================================== app

  const app = Object.freeze({
    getVersion: () => invoke("plugin:app|version"),
    getName: () => invoke("plugin:app|name"),
    getKestrelVersion: () => invoke("plugin:app|kestrel_version"),
    getIdentifier: () => invoke("plugin:app|identifier"),
    getBundleType: () => invoke("plugin:app|bundle_type"),
    supportsMultipleWindows: () => invoke("plugin:app|supports_multiple_windows"),
    show: () => invoke("plugin:app|app_show"),
    hide: () => invoke("plugin:app|app_hide"),
    setTheme: (theme) => invoke("plugin:app|set_app_theme", { theme }),
    setDockVisibility: (visible) => invoke("plugin:app|set_dock_visibility", { visible }),
    fetchDataStoreIdentifiers: () => invoke("plugin:app|fetch_data_store_identifiers"),
    removeDataStore: (uuid) => invoke("plugin:app|remove_data_store", { uuid }),
    defaultWindowIcon: async () => {
      const rid = await invoke("plugin:app|default_window_icon");
      return rid === null || rid === undefined ? null : new Image(rid);
    },
  });

  // ======================================================================== image

  class Image extends Resource {
    static async new(rgba, width, height) {
      return new Image(await invoke("plugin:image|new", { rgba: transformImage(rgba), width, height }));
    }
    static async fromBytes(bytes) {
      return new Image(await invoke("plugin:image|from_bytes", { bytes: transformImage(bytes) }));
    }
    static async fromPath(path) {
      return new Image(await invoke("plugin:image|from_path", { path }));
    }
    async rgba() {
      return new Uint8Array(await invoke("plugin:image|rgba", { rid: this.rid }));
    }
    async size() {
      return invoke("plugin:image|size", { rid: this.rid });
    }
  }

  // Images travel as a resource id, a path, or byte values.
  function transformImage(image) {
    if (image === null || image === undefined) return null;
    if (typeof image === "string") return image;
    if (image instanceof Image) return image.rid;
    if (image instanceof ArrayBuffer) return Array.from(new Uint8Array(image));
    if (ArrayBuffer.isView(image)) return Array.from(new Uint8Array(image.buffer, image.byteOffset, image.byteLength));
    return image;
  }

  const image = Object.freeze({ Image, transformImage });

  // ======================================================================== menu

  const menuCall = (command, args) => invoke(`plugin:menu|${command}`, args);

  class MenuItemBase extends Resource {
    constructor(rid, id, kind) {
      super(rid);
      this.id = id;
      this.kind = kind;
    }
    static async create(kind, options = {}) {
      const handler = new Channel((id) => { if (typeof options.action === "function") options.action(id); });
      const opts = { ...options, action: undefined };
      if (opts.icon !== undefined) opts.icon = transformImage(opts.icon);
      if (Array.isArray(opts.items)) opts.items = opts.items.map((item) => (item.rid !== undefined ? [item.rid, item.kind] : item));
      const [rid, id] = await menuCall("new", { kind, options: opts, handler });
      return new this(rid, id, kind);
    }
    get ref() { return [this.rid, this.kind]; }
  }

  class MenuItem extends MenuItemBase {
    static new(options) { return MenuItem.create("MenuItem", options); }
    text() { return menuCall("text", { rid: this.rid, kind: this.kind }); }
    setText(text) { return menuCall("set_text", { rid: this.rid, kind: this.kind, text }); }
    isEnabled() { return menuCall("is_enabled", { rid: this.rid, kind: this.kind }); }
    setEnabled(enabled) { return menuCall("set_enabled", { rid: this.rid, kind: this.kind, enabled }); }
    setAccelerator(accelerator) { return menuCall("set_accelerator", { rid: this.rid, kind: this.kind, accelerator }); }
  }

  class CheckMenuItem extends MenuItem {
    static new(options) { return CheckMenuItem.create("Check", options); }
    isChecked() { return menuCall("is_checked", { rid: this.rid }); }
    setChecked(checked) { return menuCall("set_checked", { rid: this.rid, checked }); }
  }

  class IconMenuItem extends MenuItem {
    static new(options) { return IconMenuItem.create("Icon", options); }
    setIcon(icon) { return menuCall("set_icon", { rid: this.rid, kind: this.kind, icon: transformImage(icon) }); }
  }

  class PredefinedMenuItem extends MenuItemBase {
    static new(options) { return PredefinedMenuItem.create("Predefined", options); }
    text() { return menuCall("text", { rid: this.rid, kind: this.kind }); }
    setText(text) { return menuCall("set_text", { rid: this.rid, kind: this.kind, text }); }
  }

  // Shared by Menu and Submenu.
  const containerMethods = {
    append(items) { return menuCall("append", { rid: this.rid, kind: this.kind, items: refs(items) }); },
    prepend(items) { return menuCall("prepend", { rid: this.rid, kind: this.kind, items: refs(items) }); },
    insert(items, position) { return menuCall("insert", { rid: this.rid, kind: this.kind, items: refs(items), position }); },
    async remove(item) { return menuCall("remove", { rid: this.rid, kind: this.kind, item: item.ref }); },
    async removeAt(position) { return wrapItem(await menuCall("remove_at", { rid: this.rid, kind: this.kind, position })); },
    async items() { return (await menuCall("items", { rid: this.rid, kind: this.kind })).map(wrapItem); },
    async get(id) { return wrapItem(await menuCall("get", { rid: this.rid, kind: this.kind, id })); },
    popup(at, targetWindow) {
      return menuCall("popup", {
        rid: this.rid, kind: this.kind,
        window: targetWindow ? targetWindow.label : null,
        at: at ? asPosition(at) : null,
      });
    },
  };

  function refs(items) {
    return (Array.isArray(items) ? items : [items]).map((item) => item.ref);
  }

  const ITEM_KINDS = {};
  function wrapItem(ref) {
    if (!ref) return null;
    const [rid, id, kind] = ref;
    const Kind = ITEM_KINDS[kind] || MenuItem;
    return new Kind(rid, id, kind);
  }

  class Submenu extends MenuItemBase {
    static new(options) { return Submenu.create("Submenu", options); }
    text() { return menuCall("text", { rid: this.rid, kind: this.kind }); }
    setText(text) { return menuCall("set_text", { rid: this.rid, kind: this.kind, text }); }
    isEnabled() { return menuCall("is_enabled", { rid: this.rid, kind: this.kind }); }
    setEnabled(enabled) { return menuCall("set_enabled", { rid: this.rid, kind: this.kind, enabled }); }
    setIcon(icon) { return menuCall("set_icon", { rid: this.rid, kind: this.kind, icon: transformImage(icon) }); }
    setAsWindowsMenuForNSApp() { return menuCall("set_as_windows_menu_for_nsapp", { rid: this.rid }); }
    setAsHelpMenuForNSApp() { return menuCall("set_as_help_menu_for_nsapp", { rid: this.rid }); }
  }
  Object.assign(Submenu.prototype, containerMethods);

  class Menu extends MenuItemBase {
    static new(options) { return Menu.create("Menu", options); }
    static async default() {
      const [rid, id] = await menuCall("create_default");
      return new Menu(rid, id, "Menu");
    }
    async setAsAppMenu() {
      const previous = await menuCall("set_as_app_menu", { rid: this.rid });
      return previous ? new Menu(previous[0], previous[1], "Menu") : null;
    }
    async setAsWindowMenu(targetWindow) {
      const previous = await menuCall("set_as_window_menu", {
        rid: this.rid, window: targetWindow ? targetWindow.label : null,
      });
      return previous ? new Menu(previous[0], previous[1], "Menu") : null;
    }
  }
  Object.assign(Menu.prototype, containerMethods);

  Object.assign(ITEM_KINDS, {
    MenuItem, Check: CheckMenuItem, Icon: IconMenuItem, Predefined: PredefinedMenuItem, Submenu, Menu,
  });

  const menu = Object.freeze({ CheckMenuItem, IconMenuItem, Menu, MenuItem, PredefinedMenuItem, Submenu });

  // ======================================================================== mocks

  const originals = {};
  function keepOriginal(name) {
    if (!(name in originals)) originals[name] = internals()[name];
  }

  const mocks = Object.freeze({
    // Answers every invoke from the page with `handler(cmd, args)`.
    mockIPC(handler) {
      keepOriginal("invoke");
      internals().invoke = async (cmd, args, options) => handler(cmd, args, options);
    },
    mockWindows(current, ...others) {
      keepOriginal("metadata");
      internals().metadata = {
        windows: [current, ...others].map((label) => ({ label })),
        currentWindow: { label: current },
        currentWebview: { windowLabel: current, label: current },
      };
    },
    mockConvertFileSrc(osName) {
      keepOriginal("convertFileSrc");
      internals().convertFileSrc = (filePath, protocol = "asset") => {
        const path = encodeURIComponent(filePath);
        return osName === "windows" || osName === "android"
          ? `http://${protocol}.localhost/${path}`
          : `${protocol}://localhost/${path}`;
      };
    },
    clearMocks() {
      for (const name of Object.keys(originals)) {
        internals()[name] = originals[name];
        delete originals[name];
      }
    },
  });

  // ======================================================================== path

  const BaseDirectory = Object.freeze({
    Audio: 1, Cache: 2, Config: 3, Data: 4, LocalData: 5, Document: 6, Download: 7, Picture: 8,
    Public: 9, Video: 10, Resource: 11, Temp: 12, AppConfig: 13, AppData: 14, AppLocalData: 15,
    AppCache: 16, AppLog: 17, Desktop: 18, Executable: 19, Font: 20, Home: 21, Runtime: 22,
    Template: 23,
  });

  const directory = (name) => () => invoke("plugin:path|resolve_directory", { directory: BaseDirectory[name] });

  const path = Object.freeze({
    BaseDirectory,
    appCacheDir: directory("AppCache"),
    appConfigDir: directory("AppConfig"),
    appDataDir: directory("AppData"),
    appLocalDataDir: directory("AppLocalData"),
    appLogDir: directory("AppLog"),
    audioDir: directory("Audio"),
    cacheDir: directory("Cache"),
    configDir: directory("Config"),
    dataDir: directory("Data"),
    desktopDir: directory("Desktop"),
    documentDir: directory("Document"),
    downloadDir: directory("Download"),
    executableDir: directory("Executable"),
    fontDir: directory("Font"),
    homeDir: directory("Home"),
    localDataDir: directory("LocalData"),
    pictureDir: directory("Picture"),
    publicDir: directory("Public"),
    resourceDir: directory("Resource"),
    runtimeDir: directory("Runtime"),
    templateDir: directory("Template"),
    tempDir: directory("Temp"),
    videoDir: directory("Video"),
    resolveResource: (resourcePath) =>
      invoke("plugin:path|resolve_directory", { directory: BaseDirectory.Resource, path: resourcePath }),
    sep: () => internals().plugins.path.sep,
    delimiter: () => internals().plugins.path.delimiter,
    resolve: (...paths) => invoke("plugin:path|resolve", { paths }),
    normalize: (p) => invoke("plugin:path|normalize", { path: p }),
    join: (...paths) => invoke("plugin:path|join", { paths }),
    dirname: (p) => invoke("plugin:path|dirname", { path: p }),
    extname: (p) => invoke("plugin:path|extname", { path: p }),
    basename: (p, ext) => invoke("plugin:path|basename", { path: p, ext }),
    isAbsolute: (p) => invoke("plugin:path|is_absolute", { path: p }),
  });

  // ======================================================================== tray

  class TrayIcon extends Resource {
    constructor(rid, id) {
      super(rid);
      this.id = id;
    }
    static async new(options = {}) {
      const handler = new Channel((trayEvent) => {
        if (typeof options.action === "function") options.action(trayEvent);
      });
      const opts = { ...options, action: undefined };
      if (opts.menu) opts.menu = [opts.menu.rid, opts.menu.kind];
      if (opts.icon !== undefined) opts.icon = transformImage(opts.icon);
      const [rid, id] = await invoke("plugin:tray|new", { options: opts, handler });
      return new TrayIcon(rid, id);
    }
    static async getById(id) {
      const rid = await invoke("plugin:tray|get_by_id", { id });
      return rid === null || rid === undefined ? null : new TrayIcon(rid, id);
    }
    static removeById(id) { return invoke("plugin:tray|remove_by_id", { id }); }
    setIcon(icon) { return invoke("plugin:tray|set_icon", { rid: this.rid, icon: transformImage(icon) }); }
    setMenu(trayMenu) {
      return invoke("plugin:tray|set_menu", { rid: this.rid, menu: trayMenu ? [trayMenu.rid, trayMenu.kind] : null });
    }
    setTooltip(tooltip) { return invoke("plugin:tray|set_tooltip", { rid: this.rid, tooltip }); }
    setTitle(title) { return invoke("plugin:tray|set_title", { rid: this.rid, title }); }
    setVisible(visible) { return invoke("plugin:tray|set_visible", { rid: this.rid, visible }); }
    setTempDirPath(tempDirPath) { return invoke("plugin:tray|set_temp_dir_path", { rid: this.rid, path: tempDirPath }); }
    setIconAsTemplate(asTemplate) { return invoke("plugin:tray|set_icon_as_template", { rid: this.rid, asTemplate }); }
    setIconWithAsTemplate(icon, asTemplate) {
      return invoke("plugin:tray|set_icon_with_as_template", { rid: this.rid, icon: transformImage(icon), asTemplate });
    }
    setShowMenuOnLeftClick(onLeft) { return invoke("plugin:tray|set_show_menu_on_left_click", { rid: this.rid, onLeft }); }
  }

  const tray = Object.freeze({ TrayIcon });

  // ======================================================================== window

  const winCall = (command, args) => invoke(`plugin:window|${command}`, args);

  const UserAttentionType = Object.freeze({ Critical: 1, Informational: 2 });
  const ProgressBarStatus = Object.freeze({
    None: "none", Normal: "normal", Indeterminate: "indeterminate", Paused: "paused", Error: "error",
  });

  class CloseRequestedEvent {
    constructor(delivered) {
      this.event = delivered.event;
      this.id = delivered.id;
      this.defaultPrevented = false;
    }
    preventDefault() { this.defaultPrevented = true; }
    isPreventDefault() { return this.defaultPrevented; }
  }

  function monitorFrom(raw) {
    if (!raw) return null;
    return {
      ...raw,
      position: new PhysicalPosition(raw.position.x, raw.position.y),
      size: new PhysicalSize(raw.size.width, raw.size.height),
    };
  }

  // Listening and emitting scoped to one window or web view.
  const targetedEvents = {
    listen(eventName, handler) {
      return listen(eventName, handler, { target: { kind: this.targetKind, label: this.label } });
    },
    once(eventName, handler) {
      return once(eventName, handler, { target: { kind: this.targetKind, label: this.label } });
    },
    emit(eventName, payload) { return emit(eventName, payload); },
    emitTo(target, eventName, payload) { return emitTo(target, eventName, payload); },
  };

  function announceCreation(instance, creation) {
    creation
      .then(() => instance.emit(KestrelEvent.CREATED))
      .catch((err) => instance.emit(KestrelEvent.ERROR, err));
  }

  class Window {
    constructor(label, options = {}) {
      this.label = label;
      if (!options.skip) {
        announceCreation(this, winCall("create", { options: { ...options, parent: parentLabel(options.parent), label } }));
      }
    }
    get targetKind() { return "Window"; }
    static async getByLabel(label) {
      return (await getAllWindows()).find((w) => w.label === label) || null;
    }
    static getCurrent() { return getCurrentWindow(); }
    static getAll() { return getAllWindows(); }
    static async getFocusedWindow() {
      for (const w of await getAllWindows()) if (await w.isFocused()) return w;
      return null;
    }
    async innerPosition() { const p = await winCall("inner_position", { label: this.label }); return new PhysicalPosition(p.x, p.y); }
    async outerPosition() { const p = await winCall("outer_position", { label: this.label }); return new PhysicalPosition(p.x, p.y); }
    async innerSize() { const s = await winCall("inner_size", { label: this.label }); return new PhysicalSize(s.width, s.height); }
    async outerSize() { const s = await winCall("outer_size", { label: this.label }); return new PhysicalSize(s.width, s.height); }
    requestUserAttention(requestType) { return winCall("request_user_attention", { label: this.label, value: requestType ?? null }); }
    setSize(size) { return winCall("set_size", { label: this.label, value: asSize(size) }); }
    setMinSize(size) { return winCall("set_min_size", { label: this.label, value: asSize(size) ?? null }); }
    setMaxSize(size) { return winCall("set_max_size", { label: this.label, value: asSize(size) ?? null }); }
    setPosition(position) { return winCall("set_position", { label: this.label, value: asPosition(position) }); }
    setCursorPosition(position) { return winCall("set_cursor_position", { label: this.label, value: asPosition(position) }); }
    setIcon(icon) { return winCall("set_icon", { label: this.label, value: transformImage(icon) }); }
    setOverlayIcon(icon) { return winCall("set_overlay_icon", { label: this.label, value: icon ? transformImage(icon) : undefined }); }
    clearEffects() { return winCall("set_effects", { label: this.label, value: null }); }
    async onResized(handler) {
      return this.listen(KestrelEvent.WINDOW_RESIZED, (e) => handler({ ...e, payload: new PhysicalSize(e.payload.width, e.payload.height) }));
    }
    async onMoved(handler) {
      return this.listen(KestrelEvent.WINDOW_MOVED, (e) => handler({ ...e, payload: new PhysicalPosition(e.payload.x, e.payload.y) }));
    }
    async onCloseRequested(handler) {
      return this.listen(KestrelEvent.WINDOW_CLOSE_REQUESTED, async (delivered) => {
        const request = new CloseRequestedEvent(delivered);
        await handler(request);
        if (!request.isPreventDefault()) await this.destroy();
      });
    }
    async onFocusChanged(handler) {
      const offFocus = await this.listen(KestrelEvent.WINDOW_FOCUS, (e) => handler({ ...e, payload: true }));
      const offBlur = await this.listen(KestrelEvent.WINDOW_BLUR, (e) => handler({ ...e, payload: false }));
      return () => { offFocus(); offBlur(); };
    }
    async onScaleChanged(handler) { return this.listen(KestrelEvent.WINDOW_SCALE_FACTOR_CHANGED, handler); }
    async onThemeChanged(handler) { return this.listen(KestrelEvent.WINDOW_THEME_CHANGED, handler); }
    async onDragDropEvent(handler) {
      const offs = await Promise.all([
        this.listen(KestrelEvent.DRAG_ENTER, (e) => handler({ ...e, payload: { type: "enter", ...e.payload } })),
        this.listen(KestrelEvent.DRAG_OVER, (e) => handler({ ...e, payload: { type: "over", ...e.payload } })),
        this.listen(KestrelEvent.DRAG_DROP, (e) => handler({ ...e, payload: { type: "drop", ...e.payload } })),
        this.listen(KestrelEvent.DRAG_LEAVE, (e) => handler({ ...e, payload: { type: "leave" } })),
      ]);
      return () => offs.forEach((off) => off());
    }
  }
  Object.assign(Window.prototype, targetedEvents);

  // Commands that take only the window label.
  const WINDOW_QUERIES = {
    scaleFactor: "scale_factor", isFullscreen: "is_fullscreen", isMinimized: "is_minimized",
    isMaximized: "is_maximized", isFocused: "is_focused", isDecorated: "is_decorated",
    isResizable: "is_resizable", isMaximizable: "is_maximizable", isMinimizable: "is_minimizable",
    isClosable: "is_closable", isVisible: "is_visible", isEnabled: "is_enabled", title: "title",
    theme: "theme", isAlwaysOnTop: "is_always_on_top", activityName: "activity_name",
    sceneIdentifier: "scene_identifier", center: "center", maximize: "maximize",
    unmaximize: "unmaximize", toggleMaximize: "toggle_maximize", minimize: "minimize",
    unminimize: "unminimize", show: "show", hide: "hide", close: "close", destroy: "destroy",
    setFocus: "set_focus", startDragging: "start_dragging",
  };
  // Commands that take the label and one value.
  const WINDOW_SETTERS = {
    setResizable: "set_resizable", setEnabled: "set_enabled", setMaximizable: "set_maximizable",
    setMinimizable: "set_minimizable", setClosable: "set_closable", setTitle: "set_title",
    setDecorations: "set_decorations", setShadow: "set_shadow", setEffects: "set_effects",
    setAlwaysOnTop: "set_always_on_top", setAlwaysOnBottom: "set_always_on_bottom",
    setContentProtected: "set_content_protected", setSizeConstraints: "set_size_constraints",
    setFullscreen: "set_fullscreen", setSimpleFullscreen: "set_simple_fullscreen",
    setFocusable: "set_focusable", setSkipTaskbar: "set_skip_taskbar",
    setCursorGrab: "set_cursor_grab", setCursorVisible: "set_cursor_visible",
    setCursorIcon: "set_cursor_icon", setBackgroundColor: "set_background_color",
    setIgnoreCursorEvents: "set_ignore_cursor_events", startResizeDragging: "start_resize_dragging",
    setBadgeCount: "set_badge_count", setBadgeLabel: "set_badge_label",
    setProgressBar: "set_progress_bar", setVisibleOnAllWorkspaces: "set_visible_on_all_workspaces",
    setTitleBarStyle: "set_title_bar_style", setTheme: "set_theme",
  };
  for (const [name, command] of Object.entries(WINDOW_QUERIES)) {
    Window.prototype[name] = function () { return winCall(command, { label: this.label }); };
  }
  for (const [name, command] of Object.entries(WINDOW_SETTERS)) {
    Window.prototype[name] = function (value) { return winCall(command, { label: this.label, value }); };
  }

  function parentLabel(parent) {
    return parent && typeof parent === "object" ? parent.label : parent;
  }

  function getCurrentWindow() {
    return new Window(internals().metadata.currentWindow.label, { skip: true });
  }

  async function getAllWindows() {
    return (await winCall("get_all_windows")).map((label) => new Window(label, { skip: true }));
  }

  const window_ = Object.freeze({
    CloseRequestedEvent, LogicalPosition, LogicalSize, PhysicalPosition, PhysicalSize,
    ProgressBarStatus, UserAttentionType, Window,
    getCurrentWindow, getAllWindows,
    currentMonitor: async () => monitorFrom(await winCall("current_monitor")),
    primaryMonitor: async () => monitorFrom(await winCall("primary_monitor")),
    monitorFromPoint: async (x, y) => monitorFrom(await winCall("monitor_from_point", { x, y })),
    availableMonitors: async () => (await winCall("available_monitors")).map(monitorFrom),
    cursorPosition: async () => {
      const p = await winCall("cursor_position");
      return new PhysicalPosition(p.x, p.y);
    },
  });

  // ======================================================================== webview

  const viewCall = (command, args) => invoke(`plugin:webview|${command}`, args);

  class Webview {
    constructor(hostWindow, label, options = {}) {
      this.window = hostWindow;
      this.label = label;
      if (!options.skip) {
        announceCreation(this, viewCall("create_webview", {
          windowLabel: hostWindow.label, options: { ...options, label },
        }));
      }
    }
    get targetKind() { return "Webview"; }
    static async getByLabel(label) {
      return (await getAllWebviews()).find((w) => w.label === label) || null;
    }
    static getCurrent() { return getCurrentWebview(); }
    static getAll() { return getAllWebviews(); }
    async position() { const p = await viewCall("webview_position", { label: this.label }); return new PhysicalPosition(p.x, p.y); }
    async size() { const s = await viewCall("webview_size", { label: this.label }); return new PhysicalSize(s.width, s.height); }
    close() { return viewCall("webview_close", { label: this.label }); }
    show() { return viewCall("webview_show", { label: this.label }); }
    hide() { return viewCall("webview_hide", { label: this.label }); }
    setFocus() { return viewCall("set_webview_focus", { label: this.label }); }
    setSize(size) { return viewCall("set_webview_size", { label: this.label, value: asSize(size) }); }
    setPosition(position) { return viewCall("set_webview_position", { label: this.label, value: asPosition(position) }); }
    setAutoResize(autoResize) { return viewCall("set_webview_auto_resize", { label: this.label, value: autoResize }); }
    setZoom(scaleFactor) { return viewCall("set_webview_zoom", { label: this.label, value: scaleFactor }); }
    setBackgroundColor(color) { return viewCall("set_webview_background_color", { label: this.label, color }); }
    reparent(hostWindow) {
      return viewCall("reparent", { label: this.label, window: typeof hostWindow === "string" ? hostWindow : hostWindow.label });
    }
    clearAllBrowsingData() { return viewCall("clear_all_browsing_data"); }
    print() { return viewCall("print", { label: this.label }); }
    toggleDevtools() { return viewCall("internal_toggle_devtools"); }
  }
  Object.assign(Webview.prototype, targetedEvents);

  function getCurrentWebview() {
    const current = internals().metadata.currentWebview;
    return new Webview(new Window(current.windowLabel, { skip: true }), current.label, { skip: true });
  }

  async function getAllWebviews() {
    const all = await viewCall("get_all_webviews");
    return all.map((w) => new Webview(new Window(w.windowLabel, { skip: true }), w.label, { skip: true }));
  }

  const webview = Object.freeze({ Webview, getCurrentWebview, getAllWebviews });

  // ======================================================================== webviewWindow

  // A window whose single web view shares its label: window commands and web view commands.
  class WebviewWindow extends Window {
    constructor(label, options = {}) {
      super(label, { skip: true });
      this.window = this;
      if (!options.skip) {
        announceCreation(this, viewCall("create_webview_window", {
          options: { ...options, parent: parentLabel(options.parent), label },
        }));
      }
    }
    get targetKind() { return "WebviewWindow"; }
    static async getByLabel(label) {
      return (await getAllWebviewWindows()).find((w) => w.label === label) || null;
    }
    static getCurrent() { return getCurrentWebviewWindow(); }
    static getAll() { return getAllWebviewWindows(); }
  }
  // Web view methods that a window lacks; where both have one (show, close, ...) the window's wins.
  for (const name of Object.getOwnPropertyNames(Webview.prototype)) {
    if (name !== "constructor" && name !== "targetKind" && !(name in WebviewWindow.prototype)) {
      Object.defineProperty(WebviewWindow.prototype, name, Object.getOwnPropertyDescriptor(Webview.prototype, name));
    }
  }

  function getCurrentWebviewWindow() {
    return new WebviewWindow(internals().metadata.currentWebview.label, { skip: true });
  }

  async function getAllWebviewWindows() {
    const all = await viewCall("get_all_webviews");
    return all.map((w) => new WebviewWindow(w.label, { skip: true }));
  }

  const webviewWindow = Object.freeze({ WebviewWindow, getCurrentWebviewWindow, getAllWebviewWindows });

  return {
    app, core, dpi, event, image, menu, mocks, path, tray, webview, webviewWindow, window: window_,
  };
})();

window.__KESTREL__ = __KESTREL_IIFE__;
