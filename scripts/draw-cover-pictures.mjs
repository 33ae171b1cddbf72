#!/usr/bin/env node
// Draws the three portrait pictures that the booklet's cover can use as its
// background ("classroom.jpg", "pencils.jpg", "papers.jpg" in public/). Each
// picture is described as vector drawing in a one-page PDF, which pdftoppm
// (poppler-utils) turns into a JPEG. Only Node's built-in modules are used;
// the drawing is deterministic, so running the script again gives the same
// pictures.
//
// Usage: node scripts/draw-cover-pictures.mjs [OUT_DIR]   (default: public)
//        node scripts/draw-cover-pictures.mjs --preview DIR  (small PNGs to look at)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { deflateSync } from 'node:zlib';

const preview = process.argv[2] === '--preview';
const outDir = resolve(process.argv[preview ? 3 : 2] ?? 'public');

// A small seeded generator: the same textures at every run.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const ALPHAS = [0.04, 0.08, 0.12, 0.18, 0.25, 0.35, 0.5, 0.7];

/** A page of drawing operators, with the origin at the top left and y growing downwards. */
class Canvas {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.ops = [`1 0 0 -1 0 ${height} cm`];
  }
  color(hex) {
    const n = parseInt(hex.slice(1), 16);
    const c = [(n >> 16) & 255, (n >> 8) & 255, n & 255].map((v) => (v / 255).toFixed(3));
    this.ops.push(`${c.join(' ')} rg ${c.join(' ')} RG`);
    return this;
  }
  alpha(a) {
    const i = ALPHAS.reduce((best, v, k) => (Math.abs(v - a) < Math.abs(ALPHAS[best] - a) ? k : best), 0);
    this.ops.push(`/A${i} gs`);
    return this;
  }
  opaque() {
    this.ops.push('/AO gs');
    return this;
  }
  save() {
    this.ops.push('q');
    return this;
  }
  restore() {
    this.ops.push('Q');
    return this;
  }
  /** Moves the origin to (x, y) and turns by `degrees` clockwise on screen. */
  transform(x, y, degrees = 0) {
    const r = (degrees * Math.PI) / 180;
    const [c, s] = [Math.cos(r), Math.sin(r)];
    this.ops.push(`${c.toFixed(5)} ${s.toFixed(5)} ${(-s).toFixed(5)} ${c.toFixed(5)} ${x.toFixed(2)} ${y.toFixed(2)} cm`);
    return this;
  }
  polygon(points, mode = 'f') {
    const [first, ...rest] = points;
    this.ops.push(`${first[0].toFixed(2)} ${first[1].toFixed(2)} m`);
    for (const [x, y] of rest) this.ops.push(`${x.toFixed(2)} ${y.toFixed(2)} l`);
    this.ops.push(`h ${mode}`);
    return this;
  }
  rect(x, y, w, h) {
    this.ops.push(`${x.toFixed(2)} ${y.toFixed(2)} ${w.toFixed(2)} ${h.toFixed(2)} re f`);
    return this;
  }
  line(x1, y1, x2, y2, width) {
    this.ops.push(`${width.toFixed(2)} w 1 J ${x1.toFixed(2)} ${y1.toFixed(2)} m ${x2.toFixed(2)} ${y2.toFixed(2)} l S`);
    return this;
  }
  curve(points, width) {
    const [p0, ...rest] = points;
    let op = `${width.toFixed(2)} w 1 J 1 j ${p0[0].toFixed(2)} ${p0[1].toFixed(2)} m`;
    for (let i = 0; i + 2 < rest.length + 1; i += 3) {
      const [a, b, c] = rest.slice(i, i + 3);
      if (!c) break;
      op += ` ${a[0].toFixed(2)} ${a[1].toFixed(2)} ${b[0].toFixed(2)} ${b[1].toFixed(2)} ${c[0].toFixed(2)} ${c[1].toFixed(2)} c`;
    }
    this.ops.push(op + ' S');
    return this;
  }
  circle(cx, cy, r, mode = 'f') {
    const k = 0.5523 * r;
    this.ops.push(
      `${cx + r} ${cy} m ${cx + r} ${cy + k} ${cx + k} ${cy + r} ${cx} ${cy + r} c ` +
        `${cx - k} ${cy + r} ${cx - r} ${cy + k} ${cx - r} ${cy} c ` +
        `${cx - r} ${cy - k} ${cx - k} ${cy - r} ${cx} ${cy - r} c ` +
        `${cx + k} ${cy - r} ${cx + r} ${cy - k} ${cx + r} ${cy} c ${mode}`,
    );
    return this;
  }
  /** A vertical run of bands from one colour to another, for soft light. */
  verticalShade(x, y, w, h, from, to, steps = 48) {
    const a = hexRgb(from);
    const b = hexRgb(to);
    for (let i = 0; i < steps; i++) {
      const t = i / (steps - 1);
      this.color(rgbHex(a.map((v, k) => v + (b[k] - v) * t)));
      this.rect(x, y + (h * i) / steps, w, h / steps + 1);
    }
    return this;
  }
  pdf() {
    const content = deflateSync(Buffer.from(this.ops.join('\n'), 'latin1'));
    const states = ALPHAS.map((a, i) => `/A${i} << /ca ${a} /CA ${a} >>`).join(' ') + ' /AO << /ca 1 /CA 1 >>';
    const objects = [
      '<< /Type /Catalog /Pages 2 0 R >>',
      '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${this.width} ${this.height}] /Contents 4 0 R /Resources << /ExtGState << ${states} >> >> >>`,
      null,
    ];
    const parts = [Buffer.from('%PDF-1.4\n')];
    const offsets = [];
    let length = parts[0].length;
    objects.forEach((body, i) => {
      offsets.push(length);
      const chunk =
        body === null
          ? Buffer.concat([
              Buffer.from(`${i + 1} 0 obj\n<< /Length ${content.length} /Filter /FlateDecode >>\nstream\n`),
              content,
              Buffer.from('\nendstream\nendobj\n'),
            ])
          : Buffer.from(`${i + 1} 0 obj\n${body}\nendobj\n`);
      parts.push(chunk);
      length += chunk.length;
    });
    const xref =
      `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n` +
      offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join('') +
      `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${length}\n%%EOF\n`;
    parts.push(Buffer.from(xref));
    return Buffer.concat(parts);
  }
}

function hexRgb(hex) {
  const n = parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

function rgbHex(rgb) {
  return '#' + rgb.map((v) => Math.round(Math.max(0, Math.min(255, v))).toString(16).padStart(2, '0')).join('');
}

function shade(hex, factor) {
  return rgbHex(hexRgb(hex).map((v) => v * factor));
}

// ---- An empty classroom with wooden desks ---------------------------------

function classroom() {
  const W = 1920;
  const H = 2855;
  const g = new Canvas(W, H);
  const rnd = random(7);
  // A camera 1.2 m above the floor looking at the board; metres to pixels.
  const f = 1400;
  const horizon = 1150;
  const camera = 1.2;
  const P = (x, y, z) => [W / 2 + (f * x) / z, horizon + (f * (camera - y)) / z];
  const BACK = 6;
  const NEAR = 0.9;
  const SIDE = 2.7;
  const CEIL = 3;

  // Ceiling, back wall, side walls, floor.
  g.color('#F1ECE2').polygon([P(-SIDE, CEIL, NEAR), P(SIDE, CEIL, NEAR), P(SIDE, CEIL, BACK), P(-SIDE, CEIL, BACK)]);
  for (const z of [1.6, 3, 4.5]) {
    g.color('#FFFDF5').polygon([P(-0.9, CEIL, z), P(0.9, CEIL, z), P(0.9, CEIL, z + 0.5), P(-0.9, CEIL, z + 0.5)]);
  }
  g.color('#E9DDC3').polygon([P(-SIDE, CEIL, BACK), P(SIDE, CEIL, BACK), P(SIDE, 0, BACK), P(-SIDE, 0, BACK)]);
  g.color('#E2D3B4').polygon([P(-SIDE, CEIL, NEAR), P(-SIDE, CEIL, BACK), P(-SIDE, 0, BACK), P(-SIDE, 0, NEAR)]);
  g.color('#DCCBA9').polygon([P(SIDE, CEIL, NEAR), P(SIDE, CEIL, BACK), P(SIDE, 0, BACK), P(SIDE, 0, NEAR)]);

  // Windows along the left wall, with the light of a clear day.
  for (const z0 of [3.3, 4.6]) {
    const z1 = z0 + 1.0;
    g.color('#F7F4EC').polygon([P(-SIDE, 2.55, z0 - 0.08), P(-SIDE, 2.55, z1 + 0.08), P(-SIDE, 0.85, z1 + 0.08), P(-SIDE, 0.85, z0 - 0.08)]);
    g.color('#BFDDF2').polygon([P(-SIDE, 2.45, z0), P(-SIDE, 2.45, z1), P(-SIDE, 0.95, z1), P(-SIDE, 0.95, z0)]);
    g.color('#D9ECF8').polygon([P(-SIDE, 2.45, z0), P(-SIDE, 2.45, z0 + 0.5), P(-SIDE, 0.95, z0 + 0.2), P(-SIDE, 0.95, z0)]);
    g.color('#F7F4EC');
    const mid = (z0 + z1) / 2;
    g.polygon([P(-SIDE, 2.45, mid - 0.03), P(-SIDE, 2.45, mid + 0.03), P(-SIDE, 0.95, mid + 0.03), P(-SIDE, 0.95, mid - 0.03)]);
    g.polygon([P(-SIDE, 1.72, z0), P(-SIDE, 1.72, z1), P(-SIDE, 1.68, z1), P(-SIDE, 1.68, z0)]);
  }

  // Pictures drawn by the pupils on the right wall.
  const drawings = ['#F6C945', '#7FC97F', '#F28E8E', '#8EB8F2', '#C9A0E8'];
  drawings.forEach((c, i) => {
    const z0 = 3.4 + i * 0.5;
    const z1 = z0 + 0.35;
    g.color('#FFFFFF').polygon([P(SIDE, 2.0, z0), P(SIDE, 2.0, z1), P(SIDE, 1.5, z1), P(SIDE, 1.5, z0)]);
    g.color(c).polygon([P(SIDE, 1.92, z0 + 0.06), P(SIDE, 1.92, z1 - 0.06), P(SIDE, 1.58, z1 - 0.06), P(SIDE, 1.58, z0 + 0.06)]);
  });

  // The blackboard and its tray, chalk marks on it.
  g.color('#7A5230').polygon([P(-1.75, 2.25, BACK), P(1.75, 2.25, BACK), P(1.75, 0.85, BACK), P(-1.75, 0.85, BACK)]);
  g.color('#2F4F3A').polygon([P(-1.65, 2.17, BACK), P(1.65, 2.17, BACK), P(1.65, 0.93, BACK), P(-1.65, 0.93, BACK)]);
  g.color('#6B4526').polygon([P(-1.75, 0.88, BACK), P(1.75, 0.88, BACK), P(1.75, 0.84, BACK - 0.08), P(-1.75, 0.84, BACK - 0.08)]);
  g.color('#FFFFFF').alpha(0.5);
  for (let row = 0; row < 3; row++) {
    const y = 1.95 - row * 0.3;
    let x = -1.4;
    while (x < 1.1 - row * 0.5) {
      const w = 0.15 + rnd() * 0.3;
      const [ax, ay] = P(x, y, BACK);
      const [bx] = P(x + w, y, BACK);
      g.curve([[ax, ay], [ax + (bx - ax) * 0.3, ay - 12], [ax + (bx - ax) * 0.6, ay + 12], [bx, ay]], 4);
      x += w + 0.08;
    }
  }
  g.opaque();
  // A clock above the board.
  const [cx, cy] = P(0, 2.62, BACK);
  g.color('#5A5A5A').circle(cx, cy, 42).color('#FFFFFF').circle(cx, cy, 36);
  g.color('#333333').line(cx, cy, cx, cy - 26, 4).line(cx, cy, cx + 18, cy + 6, 4);

  // Skirting board and a wooden floor in planks.
  g.color('#B89A72').polygon([P(-SIDE, 0.1, BACK), P(SIDE, 0.1, BACK), P(SIDE, 0, BACK), P(-SIDE, 0, BACK)]);
  const plank = 0.2;
  for (let k = 0, x = -SIDE; x < SIDE - 1e-6; k++, x += plank) {
    const base = ['#C99A64', '#BF8F58', '#D1A470', '#C4935C'][k % 4];
    let z = NEAR;
    while (z < BACK) {
      const len = 0.9 + rnd() * 1.4;
      const z1 = Math.min(BACK, z + len);
      g.color(shade(base, 0.94 + rnd() * 0.12)).polygon([P(x, 0, z), P(x + plank, 0, z), P(x + plank, 0, z1), P(x, 0, z1)]);
      g.color('#8C6238').alpha(0.35);
      const [ax, ay] = P(x, 0, z1);
      const [bx, by] = P(x + plank, 0, z1);
      g.line(ax, ay, bx, by, 2).opaque();
      z = z1;
    }
    g.color('#7A5230').alpha(0.25);
    const [ax, ay] = P(x, 0, NEAR);
    const [bx, by] = P(x, 0, BACK);
    g.line(ax, ay, bx, by, 2).opaque();
  }
  // Window light on the floor.
  g.color('#FFF6DC').alpha(0.18);
  for (const z0 of [3.3, 4.6]) {
    g.polygon([P(-SIDE, 0, z0), P(-SIDE + 1.4, 0, z0 + 0.3), P(-SIDE + 1.4, 0, z0 + 1.3), P(-SIDE, 0, z0 + 1.0)]);
  }
  g.opaque();

  // Desks with their chairs, from the back of the room to the front.
  const seats = ['#2E86C1', '#E67E22', '#27AE60', '#C0392B', '#8E44AD', '#F1C40F'];
  let seat = 0;
  const box = (x0, x1, y0, y1, z0, z1, top, front, side) => {
    // Only the faces that the camera sees: the top when below the eye, the front, the inner side.
    if (y1 < camera) g.color(top).polygon([P(x0, y1, z0), P(x1, y1, z0), P(x1, y1, z1), P(x0, y1, z1)]);
    if (x0 > 0) g.color(side).polygon([P(x0, y1, z0), P(x0, y1, z1), P(x0, y0, z1), P(x0, y0, z0)]);
    if (x1 < 0) g.color(side).polygon([P(x1, y1, z0), P(x1, y1, z1), P(x1, y0, z1), P(x1, y0, z0)]);
    g.color(front).polygon([P(x0, y1, z0), P(x1, y1, z0), P(x1, y0, z0), P(x0, y0, z0)]);
  };
  const legs = (x0, x1, z0, z1, top, width) => {
    for (const [x, z] of [
      [x0 + 0.04, z1 - 0.04],
      [x1 - 0.04, z1 - 0.04],
      [x0 + 0.04, z0 + 0.04],
      [x1 - 0.04, z0 + 0.04],
    ]) {
      box(x - width / 2, x + width / 2, 0, top, z - width / 2, z + width / 2, '#4A4A4A', '#5C5C5C', '#3E3E3E');
    }
  };
  for (const z of [4.6, 3.5, 2.4, 1.5]) {
    for (const x of [-2.2, -0.6, 1.0]) {
      const x0 = x;
      const x1 = x + 1.2;
      const z0 = z;
      const z1 = z + 0.55;
      // Shadow under the desk.
      g.color('#000000').alpha(0.12).polygon([P(x0 - 0.05, 0, z0 - 0.05), P(x1 + 0.05, 0, z0 - 0.05), P(x1 + 0.12, 0, z1 + 0.05), P(x0 + 0.02, 0, z1 + 0.05)]);
      g.opaque();
      legs(x0, x1, z0, z1, 0.68, 0.04);
      box(x0, x1, 0.68, 0.72, z0, z1, '#C8925A', '#9A6534', '#8A5A2E');
      // Grain on the desk top.
      g.color('#9A6534').alpha(0.18);
      for (let k = 1; k < 6; k++) {
        const zz = z0 + (k * (z1 - z0)) / 6;
        const [ax, ay] = P(x0 + 0.05, 0.72, zz);
        const [bx, by] = P(x1 - 0.05, 0.72, zz + (rnd() - 0.5) * 0.02);
        g.line(ax, ay, bx, by, 1.5);
      }
      g.opaque();
      // Two chairs on the near side, facing the board.
      for (const cxm of [x0 + 0.3, x1 - 0.3]) {
        const colour = seats[seat++ % seats.length];
        const c0 = cxm - 0.19;
        const c1 = cxm + 0.19;
        const s0 = z0 - 0.45;
        const s1 = z0 - 0.08;
        legs(c0, c1, s0, s1, 0.4, 0.03);
        box(c0, c1, 0.4, 0.43, s0, s1, colour, shade(colour, 0.75), shade(colour, 0.65));
        // Backrest on the side of the camera.
        box(c0 + 0.015, c0 + 0.035, 0.43, 0.72, s0 + 0.01, s0 + 0.03, '#4A4A4A', '#5C5C5C', '#3E3E3E');
        box(c1 - 0.035, c1 - 0.015, 0.43, 0.72, s0 + 0.01, s0 + 0.03, '#4A4A4A', '#5C5C5C', '#3E3E3E');
        box(c0, c1, 0.56, 0.74, s0, s0 + 0.03, shade(colour, 1.1), shade(colour, 0.9), shade(colour, 0.7));
      }
    }
  }
  return g;
}

// ---- Pencils lying on a sheet of paper ------------------------------------

function pencils() {
  const W = 1920;
  const H = 2880;
  const g = new Canvas(W, H);
  const rnd = random(11);
  // The table: light wood.
  g.verticalShade(0, 0, W, H, '#D8B88A', '#C9A574');
  g.color('#A67C4E').alpha(0.16);
  for (let y = 0; y < H; y += 9 + rnd() * 14) {
    const wave = 10 + rnd() * 30;
    g.curve([[0, y], [W * 0.33, y + wave], [W * 0.66, y - wave], [W, y + (rnd() - 0.5) * 20]], 1 + rnd() * 3);
  }
  g.opaque();

  // The sheet, turned a little, on its soft shadow.
  const sheetW = 1500;
  const sheetH = 2120;
  g.save().transform(W / 2, H / 2, -4);
  for (let i = 6; i >= 1; i--) {
    g.color('#3B2A16').alpha(0.04).rect(-sheetW / 2 + 10 + i * 3, -sheetH / 2 + 16 + i * 4, sheetW, sheetH);
  }
  g.opaque().color('#FBFAF6').rect(-sheetW / 2, -sheetH / 2, sheetW, sheetH);
  g.color('#9CC3E6').alpha(0.7);
  for (let y = -sheetH / 2 + 260; y < sheetH / 2 - 60; y += 64) g.line(-sheetW / 2, y, sheetW / 2, y, 2);
  g.color('#E38D8D').line(-sheetW / 2 + 200, -sheetH / 2, -sheetW / 2 + 200, sheetH / 2, 3).opaque();
  g.restore();

  // Coloured pencils, each with a sharpened wooden tip.
  const colours = ['#D32F2F', '#1976D2', '#388E3C', '#FBC02D', '#7B1FA2', '#F57C00', '#5D4037'];
  // A few strokes already drawn on the sheet.
  g.save().transform(W / 2, H / 2, -4);
  colours.slice(0, 4).forEach((c, i) => {
    g.color(c).alpha(0.7);
    const y = -520 + i * 150;
    g.curve([[-420, y], [-200, y - 90], [60, y + 90], [320, y]], 9);
  });
  g.opaque().restore();
  const layout = [
    [520, 900, 28],
    [1250, 760, -52],
    [900, 1450, 12],
    [640, 2050, -18],
    [1380, 1820, 64],
    [1060, 2380, 6],
    [1400, 1180, 118],
  ];
  layout.forEach(([x, y, angle], i) => {
    const colour = colours[i];
    const length = 1050 + rnd() * 300;
    const width = 64;
    g.save().transform(x, y, angle);
    // Shadow, then the body in three faces, the wood cone and the lead.
    g.color('#2B1D0E').alpha(0.18).polygon([
      [-length / 2 + 14, -width / 2 + 22],
      [length / 2 - 160 + 14, -width / 2 + 22],
      [length / 2 + 14, 22],
      [length / 2 - 160 + 14, width / 2 + 22],
      [-length / 2 + 14, width / 2 + 22],
    ]);
    g.opaque();
    g.color(shade(colour, 1.15)).rect(-length / 2, -width / 2, length - 160, width / 3);
    g.color(colour).rect(-length / 2, -width / 2 + width / 3, length - 160, width / 3);
    g.color(shade(colour, 0.75)).rect(-length / 2, -width / 2 + (2 * width) / 3, length - 160, width / 3);
    g.color('#E9CFA3').polygon([[length / 2 - 160, -width / 2], [length / 2 - 40, -width / 6], [length / 2 - 40, width / 6], [length / 2 - 160, width / 2]]);
    g.color('#C9A77A').polygon([[length / 2 - 160, width / 6], [length / 2 - 40, width / 12], [length / 2 - 40, width / 6], [length / 2 - 160, width / 2]]);
    g.color(shade(colour, 0.85)).polygon([[length / 2 - 40, -width / 6], [length / 2, 0], [length / 2 - 40, width / 6]]);
    // The painted end.
    g.color(shade(colour, 0.6)).rect(-length / 2, -width / 2, 10, width);
    g.restore();
  });
  return g;
}

// ---- Overlapping sheets of pale grey paper --------------------------------

function papers() {
  const W = 2400;
  const H = 3448;
  const g = new Canvas(W, H);
  const rnd = random(23);
  g.verticalShade(0, 0, W, H, '#C9C9C7', '#B5B5B2');
  const sheets = [
    [700, 900, -14, '#E4E4E1'],
    [1700, 800, 9, '#DDDDDA'],
    [1200, 1500, -3, '#ECECE9'],
    [600, 2200, 17, '#E1E1DE'],
    [1800, 2300, -11, '#E8E8E5'],
    [1100, 2900, 6, '#DEDEDB'],
    [1300, 700, 24, '#EFEFEC'],
    [1500, 3200, -20, '#E6E6E3'],
  ];
  for (const [x, y, angle, colour] of sheets) {
    const w = 1250 + rnd() * 250;
    const h = w * 1.414;
    g.save().transform(x, y, angle);
    for (let i = 8; i >= 1; i--) g.color('#000000').alpha(0.04).rect(-w / 2 + i * 3, -h / 2 + i * 4, w, h);
    g.opaque().color(colour).rect(-w / 2, -h / 2, w, h);
    // Light from the top left: a faint brighter band and a darker edge.
    g.color('#FFFFFF').alpha(0.25).rect(-w / 2, -h / 2, w, 16);
    g.color('#000000').alpha(0.08).rect(w / 2 - 10, -h / 2, 10, h);
    // Paper grain.
    g.color('#9A9A96').alpha(0.08);
    for (let k = 0; k < 140; k++) {
      const px = -w / 2 + rnd() * w;
      const py = -h / 2 + rnd() * h;
      g.line(px, py, px + 20 + rnd() * 60, py + (rnd() - 0.5) * 6, 1);
    }
    g.opaque().restore();
  }
  return g;
}

const pictures = { 'classroom.jpg': classroom(), 'pencils.jpg': pencils(), 'papers.jpg': papers() };
const work = mkdtempSync(join(tmpdir(), 'tamarel-covers-'));
try {
  for (const [name, canvas] of Object.entries(pictures)) {
    const pdf = join(work, name.replace('.jpg', '.pdf'));
    writeFileSync(pdf, canvas.pdf());
    const stem = join(work, name.replace('.jpg', ''));
    if (preview) {
      execFileSync('pdftoppm', ['-png', '-scale-to', '800', '-singlefile', pdf, stem]);
      renameSync(stem + '.png', join(outDir, name.replace('.jpg', '.png')));
      continue;
    }
    // One point per pixel at 72 dpi: the page size is the picture size.
    execFileSync('pdftoppm', ['-jpeg', '-jpegopt', 'quality=82,optimize=y', '-r', '72', '-singlefile', pdf, stem]);
    renameSync(stem + '.jpg', join(outDir, name));
    console.log(`${name}: ${canvas.width} x ${canvas.height}`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
