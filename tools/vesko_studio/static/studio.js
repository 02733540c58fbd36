// The studio page: a frame of the clip, original and filtered, and a control for every
// setting of the filter's settings table. Every change asks the server for a new
// preview; while one is on its way, further changes wait and only the latest is sent.
// The settings that differ from the defaults, and the frame, are kept in the URL's
// fragment, so a reload restores them.
"use strict";

const token = new URLSearchParams(location.search).get("token") || "";
const $ = (id) => document.getElementById(id);

const studio = {
  table: null, clip: null, looks: [],
  defaults: {}, values: {}, controls: {},   // key -> {show(value)}
  frame: 0, split: 0.5, sideBySide: false, before: false,
  originals: new Map(),                     // frame index -> ImageData, a few kept
  drawn: 0,                                 // previews drawn so far
};

// --- Talking to the server -------------------------------------------------------------

function call(path, options = {}) {
  const headers = Object.assign({"X-Studio-Token": token}, options.headers || {});
  return fetch(path, Object.assign({}, options, {headers}));
}

async function callJson(path, body) {
  const response = await call(path, {method: "POST", body: JSON.stringify(body),
                                     headers: {"Content-Type": "application/json"}});
  const answer = await response.json();
  return {status: response.status, answer};
}

async function errorOf(response) {
  try { return (await response.json()).error; } catch (e) { return response.statusText; }
}

// One line under the picture; `from` names what said it, so that a preview that works
// again clears only what a preview said.
function say(text, isError = false, from = "") {
  const message = $("message");
  message.textContent = text;
  message.classList.toggle("error", isError);
  message.dataset.from = from;
}

// --- Settings --------------------------------------------------------------------------

function changedSettings() {
  const changed = {};
  for (const [key, value] of Object.entries(studio.values)) {
    if (value !== studio.defaults[key]) changed[key] = value;
  }
  return changed;
}

// Settings of a look (known keys only; the others are named in the message).
function applySettings(settings, source) {
  const unknown = [];
  studio.values = Object.assign({}, studio.defaults);
  for (const [key, value] of Object.entries(settings || {})) {
    if (!(key in studio.defaults)) unknown.push(key);
    else if (typeof value !== typeof studio.defaults[key]) unknown.push(`${key} (not a ${typeof studio.defaults[key]})`);
    else studio.values[key] = value;
  }
  for (const key of Object.keys(studio.controls)) studio.controls[key].show(studio.values[key]);
  if (unknown.length) say(`${source}: left out what the filter does not know: ${unknown.join(", ")}`, true);
  changed();
}

function set(key, value) {
  studio.values[key] = value;
  studio.controls[key].show(value);
  changed();
}

function changed() {
  const state = new URLSearchParams({frame: studio.frame, settings: JSON.stringify(changedSettings())});
  history.replaceState(null, "", "#" + state.toString());
  preview();
}

// --- Controls from the settings table ------------------------------------------------------

function element(tag, properties = {}, children = []) {
  const node = Object.assign(document.createElement(tag), properties);
  for (const child of children) node.append(child);
  return node;
}

function title(name) {
  return name.replace(/-/g, " ").replace(/^./, (c) => c.toUpperCase());
}

function decimalsFor(step) {
  return Math.max(0, Math.min(6, Math.ceil(-Math.log10(step)) + 1));
}

function numberControl(setting, row) {
  const [low, high] = setting.range || [0, Math.max(1, setting.default * 2)];
  const step = (high - low) / 500;
  const decimals = decimalsFor(step);
  const slider = element("input", {type: "range", min: low, max: high, step, id: `slider-${setting.key}`});
  const box = element("input", {type: "number", step: "any", id: `value-${setting.key}`});
  slider.addEventListener("input", () => set(setting.key, Number(Number(slider.value).toFixed(decimals))));
  box.addEventListener("input", () => {
    const value = Number(box.value);
    if (box.value.trim() !== "" && Number.isFinite(value)) set(setting.key, value);
  });
  row.append(slider, box);
  return (value) => {
    slider.value = value;
    if (Number(box.value) !== value || box.value === "") box.value = value;
  };
}

function choiceControl(setting, row) {
  const menu = element("select", {id: `value-${setting.key}`});
  for (const choice of setting.choices || []) menu.append(element("option", {value: choice, textContent: choice}));
  menu.addEventListener("change", () => set(setting.key, menu.value));
  row.append(menu);
  return (value) => {
    if (![...menu.options].some((o) => o.value === value)) menu.append(element("option", {value, textContent: value}));
    menu.value = value;
  };
}

function switchControl(setting, row) {
  const box = element("input", {type: "checkbox", id: `value-${setting.key}`});
  box.addEventListener("change", () => set(setting.key, box.checked));
  row.append(box, element("span"));
  return (value) => { box.checked = value; };
}

function settingRow(setting) {
  const row = element("div", {className: "setting"});
  row.append(element("label", {className: "name", textContent: setting.key,
                               title: `${setting.meaning}\ndefault: ${JSON.stringify(setting.default)}`}));
  const kind = setting.type === "number" ? numberControl : setting.type === "boolean" ? switchControl : choiceControl;
  const show = kind(setting, row);
  const reset = element("button", {type: "button", className: "reset", textContent: "↺",
                                   title: `back to the default, ${JSON.stringify(setting.default)}`});
  reset.addEventListener("click", () => set(setting.key, setting.default));
  row.append(reset);
  return {row, show: (value) => {
    show(value);
    row.classList.toggle("changed", value !== setting.default);
  }};
}

function buildControls() {
  const panel = $("controls");
  const settings = studio.table.settings;
  const effects = studio.table.effects.slice();
  const covered = new Set(effects.map((e) => e.effect));
  const others = settings.filter((s) => !covered.has(s.effect));
  if (others.length) effects.push({effect: "other", group: "Other", switch: null});
  let group = null;
  for (const effect of effects) {
    if (effect.group !== group) {
      group = effect.group;
      panel.append(element("h2", {textContent: group}));
    }
    const section = element("section", {className: "effect", id: `effect-${effect.effect}`});
    const toggle = element("input", {type: "checkbox", id: `switch-${effect.effect}`});
    section.append(element("label", {title: effect.switch ? `off: ${effect.switch}` : ""},
                           [toggle, title(effect.effect)]));
    if (effect.switch) {
      toggle.addEventListener("change", () => set(effect.switch, !toggle.checked));
      studio.controls[effect.switch] = {show: (value) => {
        toggle.checked = !value;
        section.classList.toggle("off", value === true);
      }};
    } else {
      toggle.checked = true;
      toggle.disabled = true;
    }
    const members = effect.effect === "other" ? others : settings.filter((s) => s.effect === effect.effect);
    for (const setting of members) {
      if (setting.key === effect.switch) continue;
      const {row, show} = settingRow(setting);
      studio.controls[setting.key] = {show};
      section.append(row);
    }
    panel.append(section);
  }
}

// --- The picture -------------------------------------------------------------------------

function pixels(buffer) {
  return new ImageData(new Uint8ClampedArray(buffer), studio.clip.previewWidth, studio.clip.previewHeight);
}

async function original(index) {
  if (!studio.originals.has(index)) {
    const response = await call(`api/frame?index=${index}`);
    if (!response.ok) throw new Error(await errorOf(response));
    studio.originals.set(index, pixels(await response.arrayBuffer()));
    if (studio.originals.size > 24) studio.originals.delete(studio.originals.keys().next().value);
  }
  return studio.originals.get(index);
}

let previewing = false;
let previewAgain = false;

// One preview on its way at a time; changes meanwhile send the latest settings after it.
async function preview() {
  if (previewing) { previewAgain = true; return; }
  previewing = true;
  try {
    do {
      previewAgain = false;
      await previewOnce(studio.frame, changedSettings());
    } while (previewAgain);
  } finally {
    previewing = false;
  }
}

async function previewOnce(index, settings) {
  try {
    const [before, response] = await Promise.all([
      original(index),
      call("api/preview", {method: "POST", headers: {"Content-Type": "application/json"},
                           body: JSON.stringify({index, params: settings})})]);
    $("before").getContext("2d").putImageData(before, 0, 0);
    if (response.status === 204) return;  // a later change took its place
    if (!response.ok) { say(await errorOf(response), true, "preview"); return; }
    $("after").getContext("2d").putImageData(pixels(await response.arrayBuffer()), 0, 0);
    studio.drawn += 1;
    document.body.dataset.previews = studio.drawn;
    if ($("message").dataset.from === "preview") say("");
  } catch (error) {
    say(String(error.message || error), true, "preview");
  }
}

function fit() {
  const stage = $("stage");
  const across = studio.sideBySide ? 2 : 1;
  const gap = studio.sideBySide ? 8 : 0;
  const ratio = studio.clip.previewWidth / studio.clip.previewHeight;
  const height = Math.min(stage.clientHeight, (stage.clientWidth - gap) / (across * ratio));
  $("frame").style.width = `${Math.floor(height * ratio * across + gap)}px`;
  $("frame").style.height = `${Math.floor(height)}px`;
}

function showSplit() {
  $("after").style.clipPath = `inset(0 0 0 ${studio.split * 100}%)`;
  $("divider").style.left = `${studio.split * 100}%`;
}

function setFrame(index) {
  studio.frame = Math.max(0, Math.min(studio.clip.frames - 1, index));
  $("timeline").value = studio.frame;
  $("frame-number").textContent = `frame ${studio.frame + 1} of ${studio.clip.frames}`;
  changed();
}

function toggleBefore() {
  studio.before = !studio.before;
  $("stage").classList.toggle("before", studio.before);
}

// --- Looks, LUT, saving and the init message ----------------------------------------------

async function readLookFile(file) {
  try {
    const look = JSON.parse(await file.text());
    if (typeof look !== "object" || look === null || Array.isArray(look)) throw new Error("a look must be a JSON object");
    const settings = "params" in look ? look.params : look;
    delete settings.description;
    say("");
    applySettings(settings, file.name);
  } catch (error) {
    say(`${file.name}: ${error.message}`, true);
  }
}

async function sendLut(file) {
  say(`reading ${file.name}…`);
  const response = await call("api/lut", {method: "POST", body: file,
                                          headers: {"X-File-Name": encodeURIComponent(file.name)}});
  const answer = await response.json();
  if (!response.ok) { say(answer.error, true); return; }
  say("");
  showLut(answer.lut);
  preview();
}

function showLut(name) {
  $("lut-name").textContent = name ? `LUT: ${name}` : "";
  $("lut-name").hidden = $("lut-clear").hidden = !name;
}

function saveLook() {
  const text = JSON.stringify({params: changedSettings()}, null, 2) + "\n";
  const link = element("a", {href: URL.createObjectURL(new Blob([text], {type: "application/json"})),
                             download: "look.json"});
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  say("look.json saved: the settings that differ from the defaults");
}

async function copyInit() {
  const {status, answer} = await callJson("api/init", {params: changedSettings()});
  if (status !== 200) { say(answer.error, true); return; }
  $("init-text").value = answer.init;
  let note = "The init message for this clip, copied:";
  try { await navigator.clipboard.writeText(answer.init); } catch (e) { note = "The init message for this clip (select and copy it):"; }
  $("init-note").textContent = note;
  $("init-dialog").showModal();
}

// --- Filming ---------------------------------------------------------------------------------

async function film(overwrite = false) {
  const name = $("film-name").value.trim() || $("film-name").placeholder;
  const {status, answer} = await callJson("api/film", {params: changedSettings(), name, overwrite});
  if (status === 409 && answer.exists) {
    if (confirm(`${answer.file} exists beside the clip. Replace it?`)) film(true);
    return;
  }
  if (status !== 200) { say(answer.error, true); return; }
  say("");
  follow(answer.file);
}

function follow(file) {
  const bar = $("film-progress");
  const status = $("film-status");
  bar.hidden = $("film-stop").hidden = false;
  $("film").disabled = true;
  bar.removeAttribute("value");
  status.textContent = `filming ${file}…`;
  const events = new EventSource(`api/film/events?token=${encodeURIComponent(token)}`);
  events.onmessage = (event) => {
    const state = JSON.parse(event.data);
    if (state.total) { bar.max = state.total; bar.value = state.done; }
    if (state.state === "running") {
      const left = state.left == null ? "" : ` · ${Math.floor(state.left / 60)}:${String(state.left % 60).padStart(2, "0")} left`;
      status.textContent = state.total ? `frame ${state.done}/${state.total} · ${state.fps.toFixed(1)} fps${left}` : status.textContent;
      return;
    }
    events.close();
    $("film").disabled = false;
    $("film-stop").hidden = true;
    document.body.dataset.film = state.state;
    if (state.state === "finished") {
      bar.value = bar.max;
      status.textContent = `filmed: ${state.file}`;
    } else {
      bar.hidden = true;
      status.textContent = "";
      say(state.message, true);
    }
  };
}

// --- Start ---------------------------------------------------------------------------------

function restoredFromUrl() {
  const state = new URLSearchParams(location.hash.slice(1));
  try {
    return {frame: Number(state.get("frame")) || 0, settings: state.has("settings") ? JSON.parse(state.get("settings")) : null};
  } catch (e) {
    return {frame: 0, settings: null};
  }
}

function wire() {
  $("timeline").addEventListener("input", () => setFrame(Number($("timeline").value)));
  $("look").addEventListener("change", () => {
    const look = studio.looks.find((l) => l.name === $("look").value);
    say("");
    applySettings(look ? look.params : {}, look ? look.name : "defaults");
  });
  $("look-file").addEventListener("change", (e) => { if (e.target.files[0]) readLookFile(e.target.files[0]); e.target.value = ""; });
  $("lut-file").addEventListener("change", (e) => { if (e.target.files[0]) sendLut(e.target.files[0]); e.target.value = ""; });
  $("lut-clear").addEventListener("click", async () => { await callJson("api/lut/clear", {}); showLut(null); preview(); });
  $("save").addEventListener("click", saveLook);
  $("copy-init").addEventListener("click", copyInit);
  $("init-close").addEventListener("click", () => $("init-dialog").close());
  $("film").addEventListener("click", () => film());
  $("film-stop").addEventListener("click", () => callJson("api/film/stop", {}));
  $("view").addEventListener("click", () => {
    studio.sideBySide = !studio.sideBySide;
    $("stage").classList.toggle("side-by-side", studio.sideBySide);
    $("view").textContent = studio.sideBySide ? "Split" : "Side by side";
    fit();
  });
  const frame = $("frame");
  const drag = (event) => {
    if (studio.sideBySide) return;
    const box = frame.getBoundingClientRect();
    studio.split = Math.max(0, Math.min(1, (event.clientX - box.left) / box.width));
    showSplit();
  };
  frame.addEventListener("pointerdown", (event) => { frame.setPointerCapture(event.pointerId); drag(event); });
  frame.addEventListener("pointermove", (event) => { if (frame.hasPointerCapture(event.pointerId)) drag(event); });
  document.addEventListener("keydown", (event) => {
    if (event.target.closest("input, select, textarea, dialog")) return;
    if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
      setFrame(studio.frame + (event.key === "ArrowLeft" ? -1 : 1));
      event.preventDefault();
    } else if (event.key === "\\") {
      toggleBefore();
      event.preventDefault();
    }
  });
  window.addEventListener("resize", fit);
}

async function start() {
  const response = await call("api/state");
  if (!response.ok) { say(await errorOf(response), true); return; }
  const state = await response.json();
  studio.table = state.table;
  studio.clip = state.clip;
  studio.looks = state.looks;
  for (const setting of studio.table.settings) studio.defaults[setting.key] = setting.default;
  document.title = `${state.clip.name} · vesko studio`;
  $("clip-name").textContent = `${state.clip.name} · ${state.clip.width}×${state.clip.height}`;
  for (const look of state.looks) $("look").append(element("option", {value: look.name, textContent: look.name, title: look.description}));
  $("look").value = state.look || "";
  $("film-name").placeholder = state.defaultFilm;
  for (const id of ["before", "after"]) {
    $(id).width = state.clip.previewWidth;
    $(id).height = state.clip.previewHeight;
  }
  $("timeline").max = state.clip.frames - 1;
  showLut(state.lut);
  buildControls();
  wire();
  fit();
  showSplit();
  const restored = restoredFromUrl();
  studio.frame = Math.min(restored.frame, state.clip.frames - 1);
  $("timeline").value = studio.frame;
  $("frame-number").textContent = `frame ${studio.frame + 1} of ${state.clip.frames}`;
  applySettings(restored.settings || state.initial, "the address");
  document.body.dataset.ready = "1";
}

start();
