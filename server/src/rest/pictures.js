'use strict';
// What an uploaded picture is allowed to be before it is stored and shown to every other
// player: a PNG or JPEG that decodes, of at most the size the client decodes (1024x1024
// pixels, 4096 a side), whose compressed pixel data inflates to exactly what its header
// needs. A file of two megabytes can otherwise claim a small picture and inflate to
// gigabytes in every client that shows it (and here, while it is checked).
const zlib = require('zlib');
const { PNG } = require('pngjs');
const PngParser = require('pngjs/lib/parser');
const SyncReader = require('pngjs/lib/sync-reader');
const { getImagePasses } = require('pngjs/lib/interlace');
const jpeg = require('jpeg-js');

const MAX_PICTURE_PIXELS = 1024 * 1024;
const MAX_PICTURE_SIDE = 4096;
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const sizeAccepted = (width, height) => Number.isInteger(width) && Number.isInteger(height) && width > 0 && height > 0
  && width <= MAX_PICTURE_SIDE && height <= MAX_PICTURE_SIDE && width * height <= MAX_PICTURE_PIXELS;

// The bytes the pixel data must inflate to: one filter byte and the packed pixels of
// every row, of each of the seven passes when interlaced.
function inflatedSize(meta) {
  const rowBytes = (width) => 1 + Math.ceil((width * meta.bpp * meta.depth) / 8);
  const images = meta.interlace ? getImagePasses(meta.width, meta.height) : [{ width: meta.width, height: meta.height }];
  return images.reduce((sum, image) => sum + rowBytes(image.width) * image.height, 0);
}

// The header and the still compressed pixel data, checksums checked; nothing inflated.
function readPngChunks(bytes) {
  let error = null;
  let meta = null;
  const data = [];
  const reader = new SyncReader(bytes);
  const parser = new PngParser({ checkCRC: true }, {
    read: reader.read.bind(reader),
    error: (err) => { error = err; },
    metadata: (m) => { meta = m; },
    gamma: () => {},
    palette: () => {},
    transColor: () => {},
    simpleTransparency: () => {},
    inflateData: (chunk) => data.push(chunk),
  });
  parser.start();
  reader.process();
  if (error || !meta) throw error || new Error('no header');
  return { meta, data: Buffer.concat(data) };
}

function checkPng(bytes) {
  const { meta, data } = readPngChunks(bytes);
  if (!sizeAccepted(meta.width, meta.height)) return null;
  const want = inflatedSize(meta);
  // Inflating stops one byte past what the rows need: a stream that goes on is refused
  // as soon as it says so, with no more memory than the picture's own.
  const inflated = zlib.inflateSync(data, { maxOutputLength: want + 1 });
  if (inflated.length !== want) return null;
  const picture = PNG.sync.read(bytes);
  return { ext: 'png', width: picture.width, height: picture.height };
}

function checkJpeg(bytes) {
  const picture = jpeg.decode(bytes, {
    useTArray: true,
    tolerantDecoding: false,
    maxResolutionInMP: MAX_PICTURE_PIXELS / 1e6,
    maxMemoryUsageInMB: 64,
  });
  if (!sizeAccepted(picture.width, picture.height)) return null;
  return { ext: 'jpg', width: picture.width, height: picture.height };
}

// { ext, width, height } of an acceptable picture; null for anything else (including
// whatever makes a decoder throw).
function checkPicture(bytes) {
  if (!Buffer.isBuffer(bytes)) return null;
  try {
    if (bytes.length >= 8 && bytes.subarray(0, 8).equals(PNG_SIGNATURE)) return checkPng(bytes);
    if (bytes.length >= 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return checkJpeg(bytes);
  } catch {
    return null;
  }
  return null;
}

module.exports = { checkPicture, MAX_PICTURE_PIXELS, MAX_PICTURE_SIDE };
