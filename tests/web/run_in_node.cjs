// Runs the browser build's program under node, the way the page runs it but without a page: its command line
// is the arguments after "--". Files of this machine that the program should read (a script) are copied into
// its in-memory file system first, and files it wrote that this machine should read (a replay) are copied
// out once it has ended.
//
//   node run_in_node.cjs BUILD_WEB_DIR [--put HOST_FILE=PROGRAM_PATH]... [--get PROGRAM_PATH=HOST_FILE]...
//        -- ARGUMENTS...
'use strict';
const fs = require('node:fs');
const vm = require('node:vm');
const path = require('node:path');

const argv = process.argv.slice(2);
const dash = argv.indexOf('--');
if (argv.length < 1 || dash < 1) {
  console.error('usage: node run_in_node.cjs BUILD_WEB_DIR [--put HOST_FILE=PROGRAM_PATH]... -- ARGUMENTS...');
  process.exit(2);
}
const buildDir = path.resolve(argv[0]);
const puts = [];
const gets = [];
for (let i = 1; i < dash; ++i) {
  const eq = argv[i + 1] ? argv[i + 1].indexOf('=') : -1;
  if (argv[i] === '--get' && eq > 0 && argv[i + 1].startsWith('/')) {
    gets.push([argv[i + 1].slice(0, eq), argv[i + 1].slice(eq + 1)]);
    ++i;
    continue;
  }
  if (argv[i] !== '--put' || eq < 1 || !argv[i + 1].slice(eq + 1).startsWith('/')) {
    console.error(`run_in_node: expected --put HOST_FILE=/PROGRAM/PATH or --get /PROGRAM/PATH=HOST_FILE, not '${argv.slice(i, i + 2).join(' ')}'`);
    process.exit(2);
  }
  puts.push([argv[i + 1].slice(0, eq), argv[i + 1].slice(eq + 1)]);
  ++i;
}
let copiedOut = false;
const copyOut = () => {
  if (copiedOut)
    return;
  copiedOut = true;
  for (const [inside, host] of gets) {
    try {
      fs.writeFileSync(host, globalThis.Module.FS.readFile(inside));
    } catch (e) {
      console.error(`run_in_node: the program left no ${inside}`);
    }
  }
};
const contents = puts.map(([host, inside]) => [fs.readFileSync(host), inside]);

// The packed assets (tovrin.data) are looked up in the current folder.
process.chdir(buildDir);
globalThis.Module = {
  arguments: argv.slice(dash + 1),
  postRun: [copyOut],
  onExit: copyOut,
  preRun: [() => {
    const FS = globalThis.Module.FS;
    for (const [data, inside] of contents) {
      FS.mkdirTree(path.posix.dirname(inside));
      FS.writeFile(inside, data);
    }
  }],
};
// Run in the global scope, as a page's script runs, so that the program finds the Module above; it also needs
// node's require and its own folder.
globalThis.require = require;
globalThis.__dirname = buildDir;
const file = path.join(buildDir, 'tovrin.js');
vm.runInThisContext(fs.readFileSync(file, 'utf8'), { filename: file });
