// Opens a .gltf as two real readers do: the Khronos validator must report no
// error and no warning, and three.js's GLTFLoader must bind a texture in
// every slot the material names, each from the file the slot's image names.
// Usage: node check_gltf.mjs FILE.gltf   (exit 0: both readers agree)
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { createRequire } from 'node:module';

// three.js's loaders look for the browser's global object and its progress events.
globalThis.self = globalThis;
globalThis.ProgressEvent ??= class ProgressEvent extends Event {
  constructor(type, init = {}) { super(type); Object.assign(this, init); }
};
const require = createRequire(import.meta.url);
const validator = require('gltf-validator');
const { GLTFLoader } = await import('three/examples/jsm/loaders/GLTFLoader.js');

const file = process.argv[2];
const folder = dirname(resolve(file));
const bytes = readFileSync(file);
const json = JSON.parse(bytes.toString('utf8'));
const failures = [];

// 1. The validator, reading the textures and the buffer as a viewer would.
const report = await validator.validateBytes(new Uint8Array(bytes), {
  uri: file,
  externalResourceFunction: (uri) => Promise.resolve(new Uint8Array(readFileSync(resolve(folder, decodeURIComponent(uri))))),
});
for (const message of report.issues.messages) {
  if (message.severity <= 1) failures.push(`validator: ${message.code} at ${message.pointer}: ${message.message}`);
}
console.log(`validator: ${report.issues.numErrors} errors, ${report.issues.numWarnings} warnings, ` +
            `${report.issues.numInfos} infos, ${report.issues.numHints} hints`);

// 2. three.js. Node has no images: each is handed over as its bytes' digest,
// which tells which file it was.
const digest = (data) => createHash('sha256').update(data).digest('hex');
const fileOfDigest = new Map();
globalThis.createImageBitmap = async (blob) => {
  const data = Buffer.from(await blob.arrayBuffer());
  return { width: data.readUInt32BE(16), height: data.readUInt32BE(20), file: fileOfDigest.get(digest(data)), close() {} };
};
const loader = new GLTFLoader();
loader.manager.setURLModifier((url) => {
  if (url.startsWith('data:')) return url;
  const name = decodeURIComponent(url.replace(/^.*\//, ''));
  const data = readFileSync(resolve(folder, name));
  fileOfDigest.set(digest(data), name);
  return 'data:image/png;base64,' + data.toString('base64');
});
const gltf = await new Promise((done, failed) => loader.parse(bytes.toString('utf8'), folder + '/', done, failed));
let material = null;
gltf.scene.traverse((node) => { if (node.isMesh) material = node.material; });
if (!material) failures.push('three.js: no mesh with a material');

const imageOf = (info) => info && decodeURIComponent(json.images[json.textures[info.index].source].uri);
const source = json.materials[0];
const slots = [
  ['map', imageOf(source.pbrMetallicRoughness?.baseColorTexture)],
  ['normalMap', imageOf(source.normalTexture)],
  ['aoMap', imageOf(source.occlusionTexture)],
  ['roughnessMap', imageOf(source.pbrMetallicRoughness?.metallicRoughnessTexture)],
  ['metalnessMap', imageOf(source.pbrMetallicRoughness?.metallicRoughnessTexture)],
];
for (const [slot, expected] of slots) {
  if (!expected) continue;
  const bound = material?.[slot]?.image?.file;
  if (bound !== expected) failures.push(`three.js: ${slot} holds ${bound ?? 'nothing'}, not ${expected}`);
  else console.log(`three.js: ${slot} ← ${bound}`);
}
if (failures.length) {
  for (const failure of failures) console.error(failure);
  process.exit(1);
}
