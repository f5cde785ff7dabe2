// A .zip of several files, stored without compression (the files are small, and a .QVL barely
// compresses): local headers, the files, the central directory and its end, every size and offset
// in 32 bits, names in ASCII, the date of the moment it was made.
"use strict";

const QuorvelZip = (() => {
  const crcTable = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c >>> 0;
  }
  function crc32(bytes) {
    let crc = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }
  function dosTime(date) {
    return {
      time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
      day: ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
  }
  // files: [{name, bytes: Uint8Array}] -> Uint8Array of the .zip
  function make(files, date = new Date()) {
    const { time, day } = dosTime(date);
    const parts = [], central = [];
    let offset = 0;
    for (const file of files) {
      const name = new TextEncoder().encode(file.name);
      const crc = crc32(file.bytes), size = file.bytes.length;
      const fields = (signature, extra) => {
        const header = new DataView(new ArrayBuffer(extra ? 46 : 30));
        let at = 0;
        const u16 = (v) => { header.setUint16(at, v, true); at += 2; };
        const u32 = (v) => { header.setUint32(at, v, true); at += 4; };
        u32(signature);
        if (extra) u16(20);           // made by: version 2.0
        u16(20); u16(0); u16(0);      // version needed, flags, stored
        u16(time); u16(day); u32(crc); u32(size); u32(size);
        u16(name.length); u16(0);     // name, no extra field
        if (extra) { u16(0); u16(0); u16(0); u32(0); u32(offset); }
        return new Uint8Array(header.buffer);
      };
      const local = fields(0x04034b50, false);
      parts.push(local, name, file.bytes);
      central.push(fields(0x02014b50, true), name);
      offset += local.length + name.length + size;
    }
    const centralSize = central.reduce((n, p) => n + p.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, offset, true);
    const all = [...parts, ...central, new Uint8Array(end.buffer)];
    const out = new Uint8Array(all.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of all) { out.set(p, at); at += p.length; }
    return out;
  }
  return { make, crc32 };
})();
