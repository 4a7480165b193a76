// Fails the web build when emscripten's keytoy.js calls a name that nothing defines: the
// page would load and then stop with a ReferenceError at the first such call. Which of
// its runtime's own functions emscripten writes into keytoy.js changes from release to
// release, so the build reads the result instead of trusting the link options.
//
// Every identifier that keytoy.js reads must be declared somewhere in it or be one of the
// browser's own globals. Names are gathered over the whole file, not scope by scope: that
// can only miss a fault (a name declared in one function and read unbound in another),
// never report one that is not there. A name that keytoy.js tests with `typeof` anywhere
// is one it knows may be missing (the loader asking what the browser has, or whether a
// piece it left out is there), and is allowed.
//
//   node check_names.mjs KEYTOY_JS [EMSCRIPTEN_ROOT]
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [file, emscriptenRoot] = process.argv.slice(2);

// acorn, the parser that emscripten's own optimiser uses: Debian's, or the one beside
// an emscripten that brings its own.
function loadAcorn() {
  const require = createRequire(import.meta.url);
  const places = ['acorn', '/usr/share/nodejs/acorn', '/usr/lib/nodejs/acorn'];
  if (emscriptenRoot) places.splice(1, 0, path.join(emscriptenRoot, 'node_modules', 'acorn'));
  for (const place of places) {
    try {
      return require(place);
    } catch {
      // the next place
    }
  }
  console.error('check_names: no acorn for node to parse keytoy.js with (Debian: node-acorn)');
  process.exit(1);
}

// The browser's globals beyond the language's own, which node's globalThis gives.
const kBrowserGlobals = [
  'window', 'document', 'navigator', 'location', 'self', 'screen', 'history', 'alert',
  'XMLHttpRequest', 'requestAnimationFrame', 'cancelAnimationFrame', 'Image', 'ImageData',
  'AudioContext', 'webkitAudioContext', 'Worker', 'HTMLElement', 'HTMLCanvasElement',
  'devicePixelRatio', 'addEventListener', 'removeEventListener', 'getComputedStyle',
];
// node's own, which a page does not have.
const kNodeOnly = new Set(['process', 'global', 'Buffer', 'require', 'module', 'exports',
  '__dirname', '__filename', 'setImmediate', 'clearImmediate']);

const known = new Set(kBrowserGlobals.concat(['arguments']));
for (const name of Object.getOwnPropertyNames(globalThis)) {
  if (!kNodeOnly.has(name)) known.add(name);
}

const declared = new Set();
const read = new Map();  // name -> where it was first read
const asked = new Set();  // names under typeof

function declarePattern(node) {
  if (!node) return;
  switch (node.type) {
    case 'Identifier': declared.add(node.name); break;
    case 'ObjectPattern':
      for (const p of node.properties) declarePattern(p.type === 'RestElement' ? p : p.value);
      break;
    case 'ArrayPattern': for (const e of node.elements) declarePattern(e); break;
    case 'RestElement': declarePattern(node.argument); break;
    case 'AssignmentPattern': declarePattern(node.left); break;
    default: break;
  }
}

function children(node) {
  const out = [];
  for (const [key, value] of Object.entries(node)) {
    if (key === 'type' || key === 'start' || key === 'end' || key === 'loc') continue;
    if (Array.isArray(value)) {
      for (const v of value) if (v && typeof v.type === 'string') out.push(v);
    } else if (value && typeof value.type === 'string') {
      out.push(value);
    }
  }
  return out;
}

function walk(node, parent) {
  switch (node.type) {
    case 'VariableDeclarator': declarePattern(node.id); break;
    case 'FunctionDeclaration':
    case 'FunctionExpression':
    case 'ArrowFunctionExpression':
    case 'ClassDeclaration':
    case 'ClassExpression':
      declarePattern(node.id);
      for (const p of node.params || []) declarePattern(p);
      break;
    case 'CatchClause': declarePattern(node.param); break;
    case 'ImportSpecifier':
    case 'ImportDefaultSpecifier':
    case 'ImportNamespaceSpecifier':
      declarePattern(node.local);
      return;
    case 'Identifier':
      if (!read.has(node.name)) read.set(node.name, node.start);
      return;
    case 'UnaryExpression':
      if (node.operator === 'typeof' && node.argument.type === 'Identifier') {
        asked.add(node.argument.name);
        return;
      }
      break;
    case 'MemberExpression':
      walk(node.object, node);
      if (node.computed) walk(node.property, node);
      return;
    case 'Property':
    case 'PropertyDefinition':
    case 'MethodDefinition':
      if (node.computed) walk(node.key, node);
      if (node.value) walk(node.value, node);
      return;
    case 'LabeledStatement':
      walk(node.body, node);
      return;
    case 'BreakStatement':
    case 'ContinueStatement':
    case 'MetaProperty':
    case 'ExportSpecifier':
      return;
    default: break;
  }
  for (const child of children(node)) walk(child, node);
}

const acorn = loadAcorn();
const source = fs.readFileSync(file, 'utf8');
let tree;
try {
  tree = acorn.parse(source, { ecmaVersion: 'latest', sourceType: 'script' });
} catch (error) {
  console.error(`check_names: ${path.basename(file)} does not parse: ${error.message}`);
  process.exit(1);
}
walk(tree, null);
const unbound = [...read.keys()].filter((name) => !declared.has(name) && !known.has(name) && !asked.has(name));
if (unbound.length) {
  const around = source.slice(Math.max(0, read.get(unbound[0]) - 40), read.get(unbound[0]) + 40);
  console.error(`check_names: ${path.basename(file)} uses ${unbound.join(', ')}, which ` +
    `neither it nor a browser defines, so the page would stop there (near: ${around})`);
  process.exit(1);
}
