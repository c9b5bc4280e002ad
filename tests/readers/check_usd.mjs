// Opens a .usda as three.js's USDZLoader does, packed as a USDZ with the
// files it names (the layer first, as USDZ wants): every UsdPreviewSurface
// input the layer connects must come out as a texture of the file the
// reader names, in the colour space the layer says.
// Usage: node check_usd.mjs FILE.usda   (exit 0: every input bound)
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { basename, dirname, resolve } from 'node:path';

// three.js's loaders look for the browser's global object and make <img> elements.
globalThis.self = globalThis;
const blobs = new Map();  // object URL → its blob
const createObjectURL = URL.createObjectURL;
URL.createObjectURL = (blob) => { const url = createObjectURL(blob); blobs.set(url, blob); return url; };
globalThis.document = {
  createElementNS: () => ({
    addEventListener(type, listener) { if (type === 'load') this.onload = listener; },
    removeEventListener() {},
    set src(url) { this.url = url; queueMicrotask(() => this.onload?.()); },
  }),
};
const { USDZLoader } = await import('three/examples/jsm/loaders/USDZLoader.js');
const { zipSync, strToU8 } = await import('three/examples/jsm/libs/fflate.module.js');
const { SRGBColorSpace, NoColorSpace } = await import('three');

const file = process.argv[2];
const folder = dirname(resolve(file));
const text = readFileSync(file, 'utf8');
const names = [...text.matchAll(/asset inputs:file = @+([^@]+)@+/g)].map((m) => m[1]);
const digest = (data) => createHash('sha256').update(data).digest('hex');
const fileOfDigest = new Map();
const entries = { [basename(file)]: strToU8(text) };
for (const name of names) {
  const data = readFileSync(resolve(folder, name));
  fileOfDigest.set(digest(data), name);
  entries[name] = new Uint8Array(data);
}
const scene = new USDZLoader().parse(zipSync(entries).buffer);
let material = null;
scene.traverse((node) => { if (node.isMesh) material = node.material; });
await new Promise((done) => setTimeout(done, 10));  // the images' load events

const failures = [];
if (!material) failures.push('no mesh with a material');
const readerOf = (input) => {
  const connection = new RegExp(`${input}\\.connect = <[^>]*/(\\w+)\\.outputs`).exec(text);
  if (!connection) return null;
  const body = text.slice(text.indexOf(`def Shader "${connection[1]}"`));
  return { file: /asset inputs:file = @+([^@]+)@+/.exec(body)[1], space: /sourceColorSpace = "(\w+)"/.exec(body)[1] };
};
const slots = [['map', 'diffuseColor'], ['normalMap', 'normal'], ['roughnessMap', 'roughness'], ['aoMap', 'occlusion']];
for (const [slot, input] of slots) {
  const reader = readerOf(`inputs:${input}`);
  if (!reader) continue;
  const texture = material?.[slot];
  const blob = texture && blobs.get(texture.image?.url);
  const bound = blob ? fileOfDigest.get(digest(Buffer.from(await blob.arrayBuffer()))) : undefined;
  const space = reader.space === 'sRGB' ? SRGBColorSpace : NoColorSpace;
  if (bound !== reader.file) failures.push(`${slot} (${input}) holds ${bound ?? 'nothing'}, not ${reader.file}`);
  else if (texture.colorSpace !== space) failures.push(`${slot} is in ${texture.colorSpace}, not ${space}`);
  else console.log(`three.js USDZLoader: ${slot} ← ${bound} (${reader.space})`);
}
if (failures.length) {
  for (const failure of failures) console.error(`three.js USDZLoader: ${failure}`);
  process.exit(1);
}
