// The booklet families receive by mail: printed through the seam
// (TAMAREL_PRINT_TO), its 60 photos coded as JPEG at their printed size so
// that the file stays small, every photo still drawn, and the PDF titled
// after the pupil and signed by the school.
import { execFileSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, expect, it } from 'vitest';
import { createPrintBooklet } from '../fixtures/printBooklet';
import { startApp, type RunningApp } from './support/app';
import { openPupil } from './support/interact';
import { preparedHome } from './support/page';
import { openPrintWindow, picturesLoaded, printToPdf } from './support/print';

let app: RunningApp | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

interface ListedImage {
  page: number;
  width: number;
  height: number;
  encoding: string;
  ppi: number;
}

/** The images `pdfimages -list` finds, soft masks left out. */
function listedImages(pdf: string): ListedImage[] {
  return execFileSync('pdfimages', ['-list', pdf], { encoding: 'utf8' })
    .split('\n')
    .slice(2)
    .map((line) => line.trim().split(/\s+/))
    .filter((cols) => cols[2] === 'image')
    .map((cols) => ({ page: Number(cols[0]), width: Number(cols[3]), height: Number(cols[4]), encoding: cols[8], ppi: Math.min(Number(cols[12]), Number(cols[13])) }));
}

it('prints 60 photos as JPEG at their printed size, under 10 MB, titled after the pupil and by the school', async () => {
  const home = await preparedHome(async ({ Database, DataFolder, defaultSettings }) => {
    await createPrintBooklet(await Database.get(), DataFolder.getDataPath(), { pictures: 60 });
    await DataFolder.saveSettingsFile(DataFolder.getDataPath(), { ...defaultSettings(), schoolName: 'École des Lilas', coverDecoration: 'none' });
  });
  const pdf = join(home, 'booklet.pdf');
  app = await startApp({ TAMAREL_PRINT_TO: pdf }, home);
  const a = app;
  await a.browser.setWindowSize(1280, 800);
  await a.browser.setTimeout({ script: 600000 });
  await openPupil(a, 'Léa Martin');
  await openPrintWindow(a);
  await picturesLoaded(a);
  await printToPdf(a, pdf);

  expect(statSync(pdf).size).toBeLessThan(10e6);
  const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
  expect(info).toMatch(/^Title:\s+Carnet de suivi – Léa – 2025-2026$/m);
  expect(info).toMatch(/^Author:\s+École des Lilas$/m);

  const images = listedImages(pdf);
  expect(images).toHaveLength(60);
  for (const image of images) {
    expect(image.encoding, `${image.width}×${image.height} on page ${image.page}`).toBe('jpeg');
    // Reduced to about 200 dpi on paper, never below unless the photo itself has no more pixels.
    expect(image.ppi, `${image.width}×${image.height} on page ${image.page}`).toBeLessThanOrEqual(255);
    if (![827, 620, 420, 900].includes(image.width)) expect(image.ppi).toBeGreaterThanOrEqual(195);
  }
}, 600000);
