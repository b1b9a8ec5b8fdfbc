'use strict';
// Picture files for upload tests: real small pictures, and PNG files whose pixel data
// inflates far past what their header needs.
const zlib = require('zlib');
const { PNG } = require('pngjs');
const jpeg = require('jpeg-js');

function tinyPng(width = 3, height = 2, { interlace = false } = {}) {
  const png = new PNG({ width, height });
  png.data.fill(0x7f);
  const bytes = PNG.sync.write(png);
  if (!interlace) return bytes;
  // pngjs writes no interlaced files: the same header with the flag, and the rows of
  // the seven passes (all of one colour, so only their count matters).
  return pngOf(width, height, zlib.deflateSync(Buffer.alloc(interlacedSize(width, height), 0)), { interlace: 1 });
}

function tinyJpeg(width = 4, height = 4) {
  return jpeg.encode({ width, height, data: Buffer.alloc(width * height * 4, 0x80) }, 80).data;
}

function chunk(type, data) {
  const head = Buffer.alloc(4);
  head.writeUInt32BE(data.length);
  const typed = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32 ? zlib.crc32(typed) : require('pngjs/lib/crc').crc32(typed));
  return Buffer.concat([head, typed, crc]);
}

// An 8-bit RGBA PNG with `idat` as its compressed pixel data.
function pngOf(width, height, idat, { interlace = 0 } = {}) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, interlace], 8);
  return Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', header), chunk('IDAT', idat), chunk('IEND', Buffer.alloc(0))]);
}

function interlacedSize(width, height) {
  const { getImagePasses } = require('pngjs/lib/interlace');
  return getImagePasses(width, height).reduce((n, p) => n + (1 + p.width * 4) * p.height, 0);
}

// A `side` x `side` RGBA PNG whose stream inflates to `inflated` bytes.
function pngBomb(inflated, side = 64, options = {}) {
  return pngOf(side, side, zlib.deflateSync(Buffer.alloc(inflated, 0), { level: 9 }), options);
}

module.exports = { tinyPng, tinyJpeg, pngBomb, pngOf };
