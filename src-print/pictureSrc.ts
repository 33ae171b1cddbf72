import { convertFileSrc } from '@ui/host/asset';

/** The URL of a picture stored relative to the data folder; empty for no picture. */
export function pictureSrc(basePicturePath: string, relative: string | undefined): string {
  return relative ? convertFileSrc(basePicturePath + relative) : '';
}
