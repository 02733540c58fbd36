// Undo and redo of the settings, and the two versions A and B kept to flip between.
// Each entry is a whole set of settings; moves of one slider within a moment make one
// entry, so that a drag is undone at once.
"use strict";

const edits = (() => {
  const MERGE_MS = 1000;
  const past = [];
  const future = [];
  let last = {key: null, time: 0};
  const versions = {a: null, b: null};

  return {
    // Called before a change of `key` (null: a change of many, a look) from `values`.
    record(values, key = null) {
      const now = performance.now();
      if (key === null || key !== last.key || now - last.time > MERGE_MS) {
        past.push(Object.assign({}, values));
        future.length = 0;
      }
      last = {key, time: now};
    },
    // The settings to go back to from `values`, or null.
    undo(values) {
      if (!past.length) return null;
      future.push(Object.assign({}, values));
      last = {key: null, time: 0};
      return past.pop();
    },
    redo(values) {
      if (!future.length) return null;
      past.push(Object.assign({}, values));
      last = {key: null, time: 0};
      return future.pop();
    },
    canUndo: () => past.length > 0,
    canRedo: () => future.length > 0,
    keep(name, values) { versions[name] = Object.assign({}, values); },
    version: (name) => versions[name] && Object.assign({}, versions[name]),
  };
})();
