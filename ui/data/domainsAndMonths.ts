// What both windows know of the school year and of the domains: the months in
// school-year order, and the six domain icons of the built-in models drawn
// from their own outlines, so that no icon font is needed to show them.
import {
  fasCalculator,
  fasComment,
  fasEarthEurope,
  fasPaintbrush,
  fasPeopleGroup,
  fasPersonRunning,
} from '@quasar/extras/fontawesome-v6';

/** The school year, September first. */
export const MONTHS = [
  'Septembre',
  'Octobre',
  'Novembre',
  'Décembre',
  'Janvier',
  'Février',
  'Mars',
  'Avril',
  'Mai',
  'Juin',
  'Juillet',
  'Août',
] as const;

export type Month = (typeof MONTHS)[number];

/** Rank of a month in the school year (0 to 11); -1 for an empty or unknown name. */
export function monthRank(month: string | null | undefined): number {
  return month ? (MONTHS as readonly string[]).indexOf(month) : -1;
}

/**
 * The domain icons of the built-in models, by their stored identifier. Each
 * value is an SVG outline as "path|viewBox", the form the toolkit's icon
 * component also takes.
 */
export const DOMAIN_ICONS: Readonly<Record<string, string>> = {
  'fa-solid fa-people-group': fasPeopleGroup,
  'fa-solid fa-earth-europe': fasEarthEurope,
  'fa-solid fa-calculator': fasCalculator,
  'fa-solid fa-paintbrush': fasPaintbrush,
  'fa-solid fa-person-running': fasPersonRunning,
  'fa-solid fa-comment': fasComment,
};

/** The outline of a domain icon split for an `<svg>`; null for an icon outside the set. */
export function domainIconOutline(icon: string | null | undefined): { path: string; viewBox: string } | null {
  const outline = icon ? DOMAIN_ICONS[icon.trim()] : undefined;
  if (!outline) return null;
  const [path, viewBox] = outline.split('|');
  return { path, viewBox };
}
