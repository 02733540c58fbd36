// The studio page: a frame of the clip, original and filtered, its scopes, and a
// control for every setting of the filter's settings table. Every change asks the
// server for a new picture; while one is on its way, further changes wait and only the
// latest is sent. The settings that differ from the defaults, the frame and the in-out
// range are kept in the URL's fragment, so a reload restores them; the page's LUT is
// kept by the server for the page, which a reload finds again by its name.
"use strict";

const token = new URLSearchParams(location.search).get("token") || "";
const $ = (id) => document.getElementById(id);

// The page's name, which the server keeps its LUT under: the same after a reload, a new
// one in another tab (a duplicated tab is not a reload).
const pageName = (() => {
  const reload = performance.getEntriesByType("navigation").some((n) => n.type === "reload");
  let name = reload ? sessionStorage.getItem("vesko-page") : null;
  if (!name) {
    name = Array.from(crypto.getRandomValues(new Uint8Array(12)), (b) => b.toString(16).padStart(2, "0")).join("");
    sessionStorage.setItem("vesko-page", name);
  }
  return name;
})();

const studio = {
  table: null, clip: null,
  defaults: {}, values: {}, controls: {},   // key -> {show(value)}
  frame: 0, split: 0.5, sideBySide: false, before: false,
  zoom: null,                               // the 1:1 view's centre {x, y} in the clip's pixels
  marks: {in: null, out: null},
  playing: false,
  lut: null,                                // the name of the page's LUT
  originals: new Map(),                     // frame index -> ImageData, a few kept
  shown: {before: null, after: null},       // the ImageData on each canvas
  drawn: 0,                                 // pictures drawn so far
};

// --- Talking to the server -------------------------------------------------------------

function call(path, options = {}) {
  const headers = Object.assign({"X-Studio-Token": token, "X-Studio-Page": pageName}, options.headers || {});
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

// One line under the picture; `from` names what said it, so that a picture that comes
// again clears only what a picture said.
function say(text, kind = "", from = "") {
  const message = $("message");
  message.textContent = text;
  message.className = `message ${kind}`;
  message.dataset.from = from;
}

// --- Settings --------------------------------------------------------------------------

function changedSettings(values = studio.values) {
  const changed = {};
  for (const [key, value] of Object.entries(values)) {
    if (value !== studio.defaults[key]) changed[key] = value;
  }
  return changed;
}

// Every setting from `settings` (the changed ones; the rest are defaults).
function showSettings(settings) {
  studio.values = Object.assign({}, studio.defaults, settings);
  for (const key of Object.keys(studio.controls)) studio.controls[key].show(studio.values[key]);
  changed();
}

// A change of many settings at once (a look, a version): undoable as one.
function applySettings(settings) {
  edits.record(studio.values);
  showSettings(settings);
}

function set(key, value) {
  edits.record(studio.values, key);
  studio.values[key] = value;
  studio.controls[key].show(value);
  changed();
}

function changed() {
  $("undo").disabled = !edits.canUndo();
  $("redo").disabled = !edits.canRedo();
  for (const name of ["a", "b"]) {
    const version = edits.version(name);
    const button = $(`snapshot-${name}`);
    button.classList.toggle("kept", version !== null);
    button.classList.toggle("current", version !== null &&
      JSON.stringify(changedSettings(Object.assign({}, studio.defaults, version))) === JSON.stringify(changedSettings()));
  }
  const state = new URLSearchParams({frame: studio.frame, settings: JSON.stringify(changedSettings())});
  if (studio.marks.in !== null) state.set("range", `${studio.marks.in}-${studio.marks.out}`);
  history.replaceState(null, "", "#" + state.toString());
  if (!studio.playing) redraw();  // a playing loop takes the new settings itself
}

function undo() {
  const settings = edits.undo(studio.values);
  if (settings) showSettings(changedSettings(settings));
}

function redo() {
  const settings = edits.redo(studio.values);
  if (settings) showSettings(changedSettings(settings));
}

// Version A or B: kept at the first click (or with Shift), gone back to after.
function version(name, keep) {
  if (keep || edits.version(name) === null) {
    edits.keep(name, studio.values);
    say(`version ${name.toUpperCase()} kept`);
    changed();
  } else {
    applySettings(changedSettings(edits.version(name)));
  }
}

// --- Controls from the settings table ------------------------------------------------------

function element(tag, properties = {}, children = []) {
  const node = Object.assign(document.createElement(tag), properties);
  for (const child of children) node.append(child);
  return node;
}

function capitalised(words) {
  return words.replace(/-/g, " ").replace(/^./, (c) => c.toUpperCase());
}

// A setting's name on the page: its key less the effect it belongs to, in words
// ("split-tone-highlight-hue" under Split tone: "Highlight hue").
function label(setting) {
  let words = setting.key;
  if (words === setting.effect) words = "amount";
  else if (words.startsWith(setting.effect + "-")) words = words.slice(setting.effect.length + 1);
  words = words.replace(/-([rgb])$/, (_, c) => ({r: " red", g: " green", b: " blue"})[c])
    .replace(/\bsat\b/, "saturation").replace(/\biso\b/, "ISO");
  return capitalised(words);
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
  row.append(element("label", {className: "name", textContent: label(setting), htmlFor: `value-${setting.key}`,
                               title: `${setting.key}: ${setting.meaning}\ndefault: ${JSON.stringify(setting.default)}`}));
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
                           [toggle, capitalised(effect.effect)]));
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

async function original(index) {
  if (!studio.originals.has(index)) {
    const response = await call(`api/frame?index=${index}`);
    if (!response.ok) throw new Error(await errorOf(response));
    studio.originals.set(index, await pixels(response));
    if (studio.originals.size > 24) studio.originals.delete(studio.originals.keys().next().value);
  }
  return studio.originals.get(index);
}

// The RGBA frame of a response (X-Frame-Size), as ImageData; with `parts`, that many
// frames of that size one after the other.
async function pixels(response, parts = 1) {
  const [width, height] = response.headers.get("X-Frame-Size").split("x").map(Number);
  const buffer = await response.arrayBuffer();
  const size = width * height * 4;
  const images = [];
  for (let i = 0; i < parts; i += 1) images.push(new ImageData(new Uint8ClampedArray(buffer, i * size, size), width, height));
  return parts === 1 ? images[0] : images;
}

function paint(before, after) {
  for (const [id, image] of [["before", before], ["after", after]]) {
    const canvas = $(id);
    if (canvas.width !== image.width || canvas.height !== image.height) {
      canvas.width = image.width;
      canvas.height = image.height;
    }
    canvas.getContext("2d").putImageData(image, 0, 0);
    studio.shown[id] = image;
  }
  fit();
  studio.drawn += 1;
  const drawn = studio.drawn;
  document.body.dataset.drawn = drawn;
  // Once painted (the moment a person sees it), the scopes: they wait for the picture.
  requestAnimationFrame(() => {
    document.body.dataset.painted = drawn;
    document.body.dataset.paintedAt = performance.now();
    drawScopes();
    document.body.dataset.previews = drawn;
  });
}

function drawScopes() {
  const image = studio.before ? studio.shown.before : studio.shown.after;
  if (image) scopes.draw(image);
  $("scopes-of").textContent = studio.before ? "Original" : "Filtered";
}

let drawing = false;
let drawAgain = false;

// One picture on its way at a time; changes meanwhile send the latest after it.
async function redraw() {
  if (drawing) { drawAgain = true; return; }
  drawing = true;
  document.body.dataset.drawing = "1";
  try {
    do {
      drawAgain = false;
      if (studio.zoom) await drawCrop(studio.frame, changedSettings());
      else await drawPreview(studio.frame, changedSettings());
    } while (drawAgain);
  } finally {
    drawing = false;
    delete document.body.dataset.drawing;
  }
}

async function previewPair(index, settings) {
  const [before, response] = await Promise.all([
    original(index),
    call("api/preview", {method: "POST", headers: {"Content-Type": "application/json"},
                         body: JSON.stringify({index, params: settings})})]);
  if (!response.ok) throw new Error(await errorOf(response));
  showLut(decodeURIComponent(response.headers.get("X-Lut") || ""));
  // The server answers with a later request of this page when one took this one's place.
  const shownIndex = Number(response.headers.get("X-Frame-Index"));
  return {index: shownIndex, before: shownIndex === index ? before : await original(shownIndex),
          after: await pixels(response)};
}

async function drawPreview(index, settings) {
  try {
    const pair = await previewPair(index, settings);
    if (studio.zoom) return;  // the 1:1 view was chosen meanwhile
    paint(pair.before, pair.after);
    if ($("message").dataset.from === "picture") say("");
  } catch (error) {
    say(String(error.message || error), "error", "picture");
  }
}

// The part of the frame at its full size that fills the stage, around studio.zoom.
async function drawCrop(index, settings) {
  const stage = $("stage");
  const scale = window.devicePixelRatio || 1;
  const across = studio.sideBySide ? 2 : 1;
  const width = Math.max(16, Math.min(studio.clip.width, Math.floor(stage.clientWidth * scale / across)));
  const height = Math.max(16, Math.min(studio.clip.height, Math.floor(stage.clientHeight * scale)));
  const box = {x: Math.round(studio.zoom.x - width / 2), y: Math.round(studio.zoom.y - height / 2), width, height};
  try {
    const response = await call("api/crop", {method: "POST", headers: {"Content-Type": "application/json"},
                                              body: JSON.stringify(Object.assign({index, params: settings}, box))});
    if (!response.ok) throw new Error(await errorOf(response));
    const [before, after] = await pixels(response, 2);
    if (!studio.zoom) return;  // back to the whole frame meanwhile
    const [x, y] = response.headers.get("X-Crop-At").split(",").map(Number);
    const crop = {index: Number(response.headers.get("X-Frame-Index")), x, y, width: after.width, height: after.height};
    document.body.dataset.crop = JSON.stringify(crop);
    paint(before, after);
    if ($("message").dataset.from === "picture") say("");
  } catch (error) {
    say(String(error.message || error), "error", "picture");
  }
}

function fit() {
  const stage = $("stage");
  const across = studio.sideBySide ? 2 : 1;
  const gap = studio.sideBySide ? 8 : 0;
  const frame = $("frame");
  if (studio.zoom) {  // a pixel of the clip on a pixel of the screen
    const scale = window.devicePixelRatio || 1;
    frame.style.width = `${$("after").width / scale * across + gap}px`;
    frame.style.height = `${$("after").height / scale}px`;
    return;
  }
  const ratio = studio.clip.previewWidth / studio.clip.previewHeight;
  const height = Math.min(stage.clientHeight, (stage.clientWidth - gap) / (across * ratio));
  frame.style.width = `${Math.floor(height * ratio * across + gap)}px`;
  frame.style.height = `${Math.floor(height)}px`;
}

function showSplit() {
  $("after").style.clipPath = `inset(0 0 0 ${studio.split * 100}%)`;
  $("divider").style.left = `${studio.split * 100}%`;
}

function showFrameNumber() {
  $("timeline").value = studio.frame;
  $("frame-number").textContent = `frame ${studio.frame + 1} of ${studio.clip.frames}`;
}

function setFrame(index) {
  studio.frame = Math.max(0, Math.min(studio.clip.frames - 1, index));
  showFrameNumber();
  changed();
}

function toggleBefore() {
  studio.before = !studio.before;
  $("stage").classList.toggle("before", studio.before);
  drawScopes();
}

// The 1:1 view around `point` (the clip's pixels), or the whole frame again (null).
function setZoom(point) {
  stopPlaying();
  studio.zoom = point;
  $("zoom").classList.toggle("active", point !== null);
  $("zoom-tag").hidden = point === null;
  $("stage").classList.toggle("zoomed", point !== null);
  redraw();
}

// The point of the clip under a pointer event on the picture.
function clipPoint(event) {
  const canvas = studio.sideBySide && event.target.tagName === "CANVAS" ? event.target : $("frame");
  const box = canvas.getBoundingClientRect();
  const across = studio.sideBySide && canvas === $("frame") ? 2 : 1;
  const fx = Math.max(0, Math.min(1, (event.clientX - box.left) / (box.width / across) % 1));
  const fy = Math.max(0, Math.min(1, (event.clientY - box.top) / box.height));
  return {x: Math.round(fx * studio.clip.width), y: Math.round(fy * studio.clip.height)};
}

// --- Playing a range in a loop ---------------------------------------------------------------

// The frames to play or film: the in-out range, else `fallback` frames from here.
function range(fallback) {
  if (studio.marks.in !== null) return [studio.marks.in, studio.marks.out];
  return [studio.frame, Math.min(studio.clip.frames - 1, studio.frame + fallback - 1)];
}

const MAX_PLAYED = 48;  // frames kept for a loop: about 200 MB at the largest preview

async function play() {
  if (studio.playing) { stopPlaying(); return; }
  if (studio.zoom) setZoom(null);
  studio.playing = true;
  $("play").textContent = "■ Stop";
  const [first, wanted] = range(Math.max(2, Math.round(2 * studio.clip.rate)));
  const last = Math.min(wanted, first + MAX_PLAYED - 1);
  if (last < wanted) say(`playing the first ${MAX_PLAYED} frames of the range`);
  const rendered = new Map();
  let settingsShown = null;
  let index = first;
  let due = performance.now();
  while (studio.playing) {
    const settings = changedSettings();
    const key = JSON.stringify(settings);
    if (key !== settingsShown) { rendered.clear(); settingsShown = key; }
    try {
      if (!rendered.has(index)) rendered.set(index, await previewPair(index, settings));
    } catch (error) {
      say(String(error.message || error), "error", "picture");
      break;
    }
    const wait = due - performance.now();
    if (wait > 0) await new Promise((done) => setTimeout(done, wait));
    if (!studio.playing) break;
    const pair = rendered.get(index);
    if (pair) paint(pair.before, pair.after);
    studio.frame = index;
    showFrameNumber();
    due = Math.max(due + 1000 / studio.clip.rate, performance.now() - 1000);
    index = index >= last ? first : index + 1;
  }
  stopPlaying();
}

function stopPlaying() {
  if (!studio.playing) return;
  studio.playing = false;
  $("play").textContent = "▶ Play";
  changed();
}

function mark(which) {
  const other = which === "in" ? "out" : "in";
  studio.marks[which] = studio.frame;
  if (studio.marks[other] === null) studio.marks[other] = which === "in" ? studio.clip.frames - 1 : 0;
  if (studio.marks.in > studio.marks.out) studio.marks[other] = studio.frame;
  showRange();
  changed();
}

function showRange() {
  const {in: first, out: last} = studio.marks;
  $("range").hidden = $("film-range").hidden = first === null;
  if (first === null) return;
  const span = Math.max(1, studio.clip.frames - 1);
  $("range").style.left = `${first / span * 100}%`;
  $("range").style.width = `${Math.max(0.5, (last - first) / span * 100)}%`;
  $("film-range-text").textContent = `frames ${first + 1}–${last + 1} (${last - first + 1})`;
}

// --- Looks, LUT, saving and the init message ----------------------------------------------

function takeLook(answer, note) {
  applySettings(answer.params);
  showLut(answer.lut);
  say(answer.note || note || "");
}

async function pickLook(name) {
  if (!name) { applySettings({}); say(""); return; }
  const {status, answer} = await callJson("api/look/pick", {name});
  if (status !== 200) { say(answer.error, "error"); return; }
  takeLook(answer, `${name}: undo takes it back`);
}

async function openLook(file) {
  const response = await call("api/look/open", {method: "POST", body: file,
                                               headers: {"X-File-Name": encodeURIComponent(file.name)}});
  const answer = await response.json();
  if (!response.ok) { say(answer.error, "error"); return; }
  takeLook(answer);
}

async function sendLut(file) {
  say(`reading ${file.name}…`);
  const response = await call("api/lut", {method: "POST", body: file,
                                          headers: {"X-File-Name": encodeURIComponent(file.name)}});
  const answer = await response.json();
  if (!response.ok) { say(answer.error, "error"); return; }
  say("");
  showLut(answer.lut);
  changed();
}

function showLut(name) {
  studio.lut = name || null;
  $("lut-name").textContent = name ? `LUT: ${name}` : "";
  $("lut-name").hidden = $("lut-clear").hidden = !name;
}

async function saveLook(overwrite = false) {
  const name = $("look-name").value.trim() || $("look-name").placeholder;
  const {status, answer} = await callJson("api/look/save", {params: changedSettings(), name, overwrite});
  if (status === 409 && answer.exists) {
    if (confirm(`${answer.file} beside the clip: replace?`)) saveLook(true);
    return;
  }
  if (status !== 200) { say(answer.error, "error"); return; }
  say(`saved ${answer.file} beside the clip` + (answer.lut ? `; its LUT: ${answer.lut}` : "") +
      ` (vesko-film --look ${answer.file})`, "done");
  document.body.dataset.saved = answer.file;
}

async function copyInit() {
  const {status, answer} = await callJson("api/init", {params: changedSettings()});
  if (status !== 200) { say(answer.error, "error"); return; }
  $("init-text").value = answer.init;
  let note = "The init message for this clip, copied:";
  try {
    await navigator.clipboard.writeText(answer.init);
  } catch (e) {
    note = "The init message for this clip (select and copy it):";
  }
  $("init-note").textContent = note;
  $("init-dialog").showModal();
}

// --- Filming ---------------------------------------------------------------------------------

async function film(overwrite = false) {
  const name = $("film-name").value.trim() || $("film-name").placeholder;
  const request = {params: changedSettings(), name, overwrite};
  if (studio.marks.in !== null) Object.assign(request, {first: studio.marks.in, count: studio.marks.out - studio.marks.in + 1});
  const {status, answer} = await callJson("api/film", request);
  if (status === 409 && answer.exists) {
    if (confirm(`${answer.file} exists beside the clip. Replace it?`)) film(true);
    return;
  }
  if (status !== 200) { say(answer.error, "error"); return; }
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
  delete document.body.dataset.film;
  const events = new EventSource(`api/film/events?token=${encodeURIComponent(token)}`);
  events.onmessage = (event) => {
    const state = JSON.parse(event.data);
    if (state.total) { bar.max = state.total; bar.value = state.done; }
    if (state.state === "running") {
      const left = state.left == null ? ""
        : ` · ${Math.floor(state.left / 60)}:${String(state.left % 60).padStart(2, "0")} left`;
      if (state.total) {
        status.textContent = `${state.file}: frame ${state.done}/${state.total} · ${state.fps.toFixed(1)} fps${left}`;
      }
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
      status.textContent = state.state === "stopped" ? `${state.file}: ${state.message}` : "";
      if (state.state === "failed") say(state.message, "error");
    }
  };
}

// --- Keys --------------------------------------------------------------------------------------

const KEYS = {
  ArrowLeft: () => setFrame(studio.frame - 1),
  ArrowRight: () => setFrame(studio.frame + 1),
  "\\": toggleBefore,
  " ": play,
  z: () => setZoom(studio.zoom ? null : {x: Math.round(studio.clip.width / 2), y: Math.round(studio.clip.height / 2)}),
  i: () => mark("in"),
  o: () => mark("out"),
  a: () => version("a", false),
  b: () => version("b", false),
  A: () => version("a", true),
  B: () => version("b", true),
};

// The studio's keys work wherever the focus is, except while typing in a text box.
function onKey(event) {
  const typing = event.target.closest && event.target.closest("input[type=text], input[type=number], textarea, dialog");
  if (event.ctrlKey || event.metaKey) {
    if (typing) return;
    const key = event.key.toLowerCase();
    if (key === "z") { (event.shiftKey ? redo : undo)(); event.preventDefault(); }
    else if (key === "y") { redo(); event.preventDefault(); }
    return;
  }
  if (event.altKey || typing || !(event.key in KEYS)) return;
  KEYS[event.key]();
  event.preventDefault();  // and a focused slider does not move
  event.stopPropagation();
}

// --- Start ---------------------------------------------------------------------------------

function restoredFromUrl() {
  const state = new URLSearchParams(location.hash.slice(1));
  try {
    const [first, last] = (state.get("range") || "").split("-").map(Number);
    return {frame: Number(state.get("frame")) || 0,
            settings: state.has("settings") ? JSON.parse(state.get("settings")) : null,
            marks: state.has("range") && last >= first ? {in: first, out: last} : null};
  } catch (e) {
    return {frame: 0, settings: null, marks: null};
  }
}

function wire() {
  $("timeline").addEventListener("input", () => setFrame(Number($("timeline").value)));
  $("look").addEventListener("change", () => pickLook($("look").value));
  $("look-file").addEventListener("change", (e) => { if (e.target.files[0]) openLook(e.target.files[0]); e.target.value = ""; });
  $("lut-file").addEventListener("change", (e) => { if (e.target.files[0]) sendLut(e.target.files[0]); e.target.value = ""; });
  $("lut-clear").addEventListener("click", async () => { await callJson("api/lut/clear", {}); showLut(null); changed(); });
  $("undo").addEventListener("click", undo);
  $("redo").addEventListener("click", redo);
  for (const name of ["a", "b"]) $(`snapshot-${name}`).addEventListener("click", (e) => version(name, e.shiftKey));
  $("save").addEventListener("click", () => $("save-dialog").showModal());
  $("save-dialog").addEventListener("close", () => { if ($("save-dialog").returnValue === "save") saveLook(); });
  $("copy-init").addEventListener("click", copyInit);
  $("init-close").addEventListener("click", () => $("init-dialog").close());
  $("film").addEventListener("click", () => film());
  $("film-stop").addEventListener("click", () => callJson("api/film/stop", {}));
  $("play").addEventListener("click", play);
  $("mark-in").addEventListener("click", () => mark("in"));
  $("mark-out").addEventListener("click", () => mark("out"));
  $("range-clear").addEventListener("click", () => { studio.marks = {in: null, out: null}; showRange(); changed(); });
  $("zoom").addEventListener("click", () => KEYS.z());
  $("view").addEventListener("click", () => {
    studio.sideBySide = !studio.sideBySide;
    $("stage").classList.toggle("side-by-side", studio.sideBySide);
    $("view").textContent = studio.sideBySide ? "Split" : "Side by side";
    if (studio.zoom) redraw(); else fit();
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
  frame.addEventListener("dblclick", (event) => {
    if (studio.zoom) { setZoom(null); return; }
    setZoom(clipPoint(event));
  });
  document.addEventListener("keydown", onKey, true);
  window.addEventListener("resize", () => { if (studio.zoom) redraw(); else fit(); });
}

async function start() {
  const response = await call("api/state");
  if (!response.ok) { say(await errorOf(response), "error"); return; }
  const state = await response.json();
  studio.table = state.table;
  studio.clip = state.clip;
  for (const setting of studio.table.settings) studio.defaults[setting.key] = setting.default;
  document.title = `${state.clip.name} · vesko studio`;
  $("clip-name").textContent = `${state.clip.name} · ${state.clip.width}×${state.clip.height}`;
  for (const look of state.looks) {
    $("look").append(element("option", {value: look.name, textContent: look.name, title: look.description}));
  }
  $("look").value = state.look || "";
  $("film-name").placeholder = state.defaultFilm;
  $("look-name").placeholder = state.defaultLook;
  $("timeline").max = state.clip.frames - 1;
  showLut(state.lut);
  buildControls();
  wire();
  showSplit();
  const restored = restoredFromUrl();
  studio.frame = Math.min(restored.frame, state.clip.frames - 1);
  if (restored.marks) studio.marks = restored.marks;
  showRange();
  showFrameNumber();
  studio.values = Object.assign({}, studio.defaults, restored.settings || state.initial);
  for (const key of Object.keys(studio.controls)) studio.controls[key].show(studio.values[key]);
  changed();
  if (state.film && state.film.state === "running") follow(state.film.file);
  document.body.dataset.ready = "1";
}

start();
