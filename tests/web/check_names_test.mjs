// check_names.mjs against small scripts of the shapes emscripten writes: it must fail on
// a name that nothing defines, and pass what a page can run.
//   node --test tests/web/check_names_test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const checker = path.join(here, '..', '..', 'web', 'check_names.mjs');

// The checker parses with Debian's acorn, which comes with emscripten.
const require = createRequire(import.meta.url);
if (!['acorn', '/usr/share/nodejs/acorn'].some((place) => {
  try {
    return require(place);
  } catch {
    return false;
  }
})) {
  console.log('check_names tests skipped: no acorn (Debian: node-acorn, which emscripten brings)');
  process.exit(77);
}

function check(source) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'keytoy-names-'));
  fs.writeFileSync(path.join(dir, 'keytoy.js'), source);
  const run = spawnSync(process.execPath, [checker, path.join(dir, 'keytoy.js')], { encoding: 'utf8' });
  fs.rmSync(dir, { recursive: true });
  return { status: run.status, said: run.stderr };
}

const kCases = [
  // [what, script, the unbound names reported, or null where it passes]
  ['a runtime function left out', 'function f(p){Module.x.trace(UTF8ToString(p))}', 'UTF8ToString'],
  ['the same, declared', 'function UTF8ToString(p){return ""}function f(p){g(UTF8ToString(p))}var g=console.log', null],
  ['a heap that was never made', 'var HEAP8;function f(p){HEAP32[p>>2]=1}', 'HEAP32'],
  ['names under typeof', 'if(typeof Fibers!="undefined"){Fibers.trampoline()}', null],
  ['the browser and the language', 'var a=window.document;new WebAssembly.Memory({});fetch(a);Math.max(1)', null],
  ["node's own, in a page", 'var fs=require("fs")', 'require'],
  ['properties, keys and labels', 'var o={UTF8ToString:1};o.stringToUTF8=2;l:for(;;){break l}', null],
  ['patterns, catch and classes', 'var {a,b:[c,...d]}=o,o={};try{}catch(e){e}class K{}new K;a(c,d)', null],
  ['a script that does not parse', 'function (', 'does not parse'],
];

for (const [what, script, reported] of kCases) {
  test(what, () => {
    const result = check(script);
    if (reported === null) {
      assert.equal(result.status, 0, result.said);
    } else {
      assert.equal(result.status, 1);
      assert.match(result.said, new RegExp(`\\b${reported}\\b`));
      assert.equal(result.said.trim().split('\n').length, 1, 'one line says why');
    }
  });
}
